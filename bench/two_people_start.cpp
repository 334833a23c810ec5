/*
 * Takes two program windows through their start in stages and stops at the first that fails, so
 * each later stage can rely on the earlier ones.
 */
#include "two_people_start.hpp"

namespace lumora::bench {

using testing::ProgramWindow;

TwoPeopleStart::TwoPeopleStart()
    : alice_(ProgramWindow::in_own_session(scratch_a_.path())),
      bob_(ProgramWindow::in_own_session(scratch_b_.path())) {}

const char* TwoPeopleStart::meet() {
    // bob_ is dereferenced unchecked from here on, so this must run before end_bob() empties it.
    if (!alice_.booted() || !bob_->booted())
        return "boot";
    alice_key_ = alice_.create_identity("Алиса");
    bob_key_ = bob_->create_identity("Борис");
    if (!alice_.shows_main_page() || !bob_->shows_main_page() || !alice_.connected_to_service() ||
        !bob_->connected_to_service())
        return "onboarding";
    if (!add_contact_by_invitation(alice_, *bob_))
        return "becoming contacts";
    return nullptr;
}

void open_chat_with(ProgramWindow& window, const std::string& contact_key) {
    // The key goes unescaped into a single-quoted attribute selector, so it must hold no single
    // quote or backslash.
    window.driver().click(window.driver().element("[data-contact='" + contact_key + "']", 20));
}

}  // namespace lumora::bench
