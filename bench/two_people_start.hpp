#pragma once
// The start the window benchmarks share: two people, each with the program in a
// desktop session of their own, onboard as "Алиса" and "Борис" through the
// in-process service on the build's port (which the benchmark runs) and become
// contacts, driven as the real-window tests drive them.
#include <optional>
#include <string>

#include "program_window.hpp"
#include "support/temp_dir.hpp"

namespace lumora::bench {

class TwoPeopleStart {
  public:
    // Starts both programs; `meet` then takes them through the start.
    TwoPeopleStart();

    // Both boot, onboard, connect to the service, and Alice adds Bob by his
    // invitation, which he accepts. Answers the step that did not come through
    // ("boot", "onboarding", "becoming contacts"), or null when all did.
    const char* meet();

    testing::ProgramWindow& alice() { return alice_; }
    testing::ProgramWindow& bob() { return *bob_; }
    const std::string& alice_key() const { return alice_key_; }
    const std::string& bob_key() const { return bob_key_; }

    // Ends Bob's program and its desktop session, so that Alice's is measured alone.
    void end_bob() { bob_.reset(); }

  private:
    testing::TempDir scratch_a_, scratch_b_;
    testing::ProgramWindow alice_;
    std::optional<testing::ProgramWindow> bob_;
    std::string alice_key_, bob_key_;
};

// Clicks the contact's row in the window's chat list, which opens the chat.
void open_chat_with(testing::ProgramWindow& window, const std::string& contact_key);

}  // namespace lumora::bench
