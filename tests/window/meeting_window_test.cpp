#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "two_people.hpp"

namespace lumora::testing {
namespace {

// Three colleagues of one organisation, each with the program in a desktop
// session of their own, meet in its channel; started for automation, each
// engine sends a tone and a 640x480 test picture.
class MeetingWindow : public TwoPeople {
  protected:
    void SetUp() override {
        TwoPeople::SetUp();
        ASSERT_TRUE(carol_.booted());
    }

    void TearDown() override {
        std::filesystem::path artefacts = LUMORA_ARTIFACT_DIR;
        EXPECT_TRUE(capture_screen(carol_.screen(), artefacts / "meeting-carol.png"));
    }

    // Alice makes the organisation and one invitation, which the others use.
    std::string found_organisation() {
        auto& a = alice_.driver();
        a.click(a.element("button[title='Создать или вступить в организацию']", 20));
        a.type(a.element("[role=dialog] input[placeholder='Название организации']"),
               std::string("Контора") + enter_key);
        a.click(a.element(".rail-org-button[title='Контора']", 20));
        a.click(a.element(".org-section-button[data-view=people]", 20));
        a.click(a.button("+ Пригласить"));
        a.click(a.element(".org-invite-panel .btn-primary"));
        EXPECT_TRUE(a.wait_until(
            "return (document.querySelector('.org-invite-token input')?.value ?? '') !== ''", 20));
        return a.execute("return document.querySelector('.org-invite-token input').value");
    }

    static void join_organisation(ProgramWindow& window, const std::string& token) {
        auto& driver = window.driver();
        driver.click(driver.element("button[title='Создать или вступить в организацию']", 20));
        driver.click(driver.button("Вступить"));
        driver.type(driver.element("[role=dialog] input[placeholder='Токен приглашения']"),
                    token + enter_key);
        driver.click(driver.element(".rail-org-button[title='Контора']", 20));
    }

    TempDir scratch_c_;
    ProgramWindow carol_ = ProgramWindow::in_own_session(scratch_c_.path());
};

TEST_F(MeetingWindow, ThreeColleaguesSeeEachOthersPictures) {
    ProgramWindow* everybody[] = {&alice_, &bob_, &carol_};
    const char* names[] = {"Алиса", "Борис", "Вера"};
    for (int i = 0; i < 3; ++i) {
        everybody[i]->create_identity(names[i]);
        ASSERT_TRUE(everybody[i]->shows_main_page());
        ASSERT_TRUE(connected(*everybody[i]));
    }
    const std::string token = found_organisation();
    ASSERT_FALSE(token.empty());
    join_organisation(bob_, token);
    join_organisation(carol_, token);
    for (ProgramWindow* side : everybody)
        ASSERT_NO_FATAL_FAILURE(open_general_channel(*side));

    alice_.driver().click(alice_.driver().element("button[title='Начать встречу']"));
    for (ProgramWindow* side : {&bob_, &carol_})
        side->driver().click(
            side->driver().element("button[title='Присоединиться к встрече']", 20));

    // Every pair is connected: each sees the two others' pictures at the sent size.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(everybody[i]->driver().wait_until(
            "return [...document.querySelectorAll('.meeting-tile video')].filter(v => "
            "v.videoWidth === 640 && v.videoHeight === 480 && v.currentTime > 0).length >= 2",
            45))
            << names[i];
    }
}

}  // namespace
}  // namespace lumora::testing
