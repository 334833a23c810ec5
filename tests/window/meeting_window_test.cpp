#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shown_picture.hpp"
#include "two_people.hpp"

namespace lumora::testing {
namespace {

// The window's user makes the organisation "Контора" and one invitation to it;
// answers the invitation's token.
std::string found_organisation(ProgramWindow& window) {
    auto& a = window.driver();
    a.click(a.element("button[title='Создать или вступить в организацию']", 20));
    a.type(a.element("[role=dialog] input[placeholder='Название организации']"),
           std::string("Контора") + enter_key);
    // The new organisation is opened.
    a.click(a.element(".org-section-button[data-view=people]", 20));
    a.click(a.button("+ Пригласить"));
    a.click(a.element(".org-invite-panel .btn-primary"));
    EXPECT_TRUE(a.wait_until(
        "return (document.querySelector('.org-invite-token input')?.value ?? '') !== ''", 20));
    return a.execute("return document.querySelector('.org-invite-token input').value");
}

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

    static void join_organisation(ProgramWindow& window, const std::string& token) {
        auto& driver = window.driver();
        driver.click(driver.element("button[title='Создать или вступить в организацию']", 20));
        driver.click(driver.button("Вступить"));
        driver.type(driver.element("[role=dialog] input[placeholder='Токен приглашения']"),
                    token + enter_key);
        driver.click(driver.element(".rail-org-button[title='Контора']", 20));
    }

    // The three of them in the organisation's general channel, in a meeting
    // Alice starts.
    void start_meeting() {
        for (int i = 0; i < 3; ++i) {
            everybody_[i]->create_identity(names_[i]);
            ASSERT_TRUE(everybody_[i]->shows_main_page());
            ASSERT_TRUE(connected(*everybody_[i]));
        }
        const std::string token = found_organisation(alice_);
        ASSERT_FALSE(token.empty());
        join_organisation(bob_, token);
        join_organisation(carol_, token);
        for (ProgramWindow* side : everybody_)
            ASSERT_NO_FATAL_FAILURE(open_general_channel(*side));

        alice_.driver().click(alice_.driver().element("button[title='Начать встречу']"));
        for (ProgramWindow* side : {&bob_, &carol_})
            side->driver().click(
                side->driver().element("button[title='Присоединиться к встрече']", 20));
    }

    TempDir scratch_c_;
    ProgramWindow carol_ = ProgramWindow::in_own_session(scratch_c_.path());
    ProgramWindow* everybody_[3] = {&alice_, &bob_, &carol_};
    const char* names_[3] = {"Алиса", "Борис", "Вера"};
};

// A change of picture, like connecting (connecting_seconds), may take far longer
// on two busy cores than on a quiet machine.
constexpr double switching_seconds = 60;

// What a side's page shows of a picture of that size, in the own tile or in the
// others' tiles.
std::string own_tile_shows(int width, int height) {
    return "return " + picture_of_size(width, height) +
           "(document.querySelector('.meeting-tile:first-child .meeting-tile-video'))";
}

std::string other_tiles_show(int count, int width, int height) {
    return "return [...document.querySelectorAll('.meeting-tile:not(:first-child) "
           ".meeting-tile-video')].filter(" +
           picture_of_size(width, height) + ").length >= " + std::to_string(count);
}

// The tiles that reach into another, and the tiles whose name is cut or covered.
const char* const tile_layout_faults =
    "const tiles = [...document.querySelectorAll('.meeting-tile')];"
    "const boxes = tiles.map(t => t.getBoundingClientRect());"
    "const faults = [];"
    "boxes.forEach((a, i) => boxes.slice(i + 1).forEach((b, j) => {"
    "  if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 &&"
    "      b.top < a.bottom - 0.5) faults.push('overlap ' + i + '/' + (i + 1 + j)); }));"
    "tiles.forEach((tile, i) => {"
    "  const label = tile.querySelector('.meeting-tile-name');"
    "  label.scrollIntoView({block: 'nearest'});"
    "  const box = label.getBoundingClientRect();"
    "  const own = tile.getBoundingClientRect();"
    "  const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);"
    "  if (box.left < own.left || box.right > own.right || box.top < own.top ||"
    "      box.bottom > own.bottom || label.scrollWidth > label.clientWidth ||"
    "      !(hit === label || label.contains(hit))) faults.push('name ' + label.textContent); });"
    "return faults;";

TEST_F(MeetingWindow, ThreeColleaguesSeeEachOthersPicturesAndTheirOwn) {
    ASSERT_NO_FATAL_FAILURE(start_meeting());
    // Every pair is connected: each sees the two others' pictures at the sent
    // size, and its own camera in its own tile.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(
            everybody_[i]->driver().wait_until(other_tiles_show(2, 640, 480), connecting_seconds))
            << names_[i];
        EXPECT_TRUE(everybody_[i]->driver().wait_until(own_tile_shows(640, 480), switching_seconds))
            << names_[i];
        // Three tiles in two columns: none reaches into another, every name shows.
        EXPECT_EQ(everybody_[i]->driver().execute(tile_layout_faults), nlohmann::json::array())
            << names_[i];
    }
}

// Each program's desktop session has a 1280x800 screen.
TEST_F(MeetingWindow, TheSharedScreenReplacesTheCameraForTheOthersUntilItStops) {
    ASSERT_NO_FATAL_FAILURE(start_meeting());
    for (ProgramWindow* side : everybody_)
        ASSERT_TRUE(side->driver().wait_until(other_tiles_show(2, 640, 480), connecting_seconds));

    auto& a = alice_.driver();
    a.click(a.element("button[title='Показать экран']"));
    EXPECT_TRUE(a.wait_until(own_tile_shows(1280, 800), switching_seconds));
    for (ProgramWindow* side : {&bob_, &carol_}) {
        EXPECT_TRUE(side->driver().wait_until(other_tiles_show(1, 1280, 800), switching_seconds));
        EXPECT_TRUE(side->driver().wait_until(other_tiles_show(1, 640, 480), 5))
            << "the other camera stays";
    }

    a.click(a.element("button[title='Остановить экран']"));
    EXPECT_TRUE(a.wait_until(own_tile_shows(640, 480), switching_seconds));
    for (ProgramWindow* side : {&bob_, &carol_})
        EXPECT_TRUE(side->driver().wait_until(other_tiles_show(2, 640, 480), switching_seconds));
}

// One colleague alone in the meeting she started: no connection exists, and her
// own tile shows her camera all the same.
class MeetingAlone : public TwoPeople {};

TEST_F(MeetingAlone, TheOnlyParticipantSeesHerOwnPictureAtTheSentSize) {
    alice_.create_identity("Алиса");
    ASSERT_TRUE(alice_.shows_main_page());
    ASSERT_TRUE(connected(alice_));
    ASSERT_FALSE(found_organisation(alice_).empty());
    ASSERT_NO_FATAL_FAILURE(open_general_channel(alice_));
    auto& a = alice_.driver();
    a.click(a.element("button[title='Начать встречу']"));
    EXPECT_TRUE(a.wait_until(own_tile_shows(640, 480), switching_seconds));
    EXPECT_EQ(a.execute("return document.querySelectorAll('.meeting-tile').length"), 1);
    std::filesystem::path artefacts = LUMORA_ARTIFACT_DIR;
    EXPECT_TRUE(capture_screen(alice_.screen(), artefacts / "meeting-alone.png"));
}

}  // namespace
}  // namespace lumora::testing
