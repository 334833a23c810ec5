/*
 * Checks the window description that chat_window_spec builds from a chat id, and the
 * open_chat_window command that uses such windows. The command runs through TestApp, whose shell
 * records the window calls, lists the open labels and can be told to refuse new windows.
 */
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/windows.hpp"
#include "support/test_app.hpp"

namespace lumora {
namespace {

using testing::TestApp;
using Strings = std::vector<std::string>;

// The commands are registered in the options because TestApp takes them when it is constructed.
testing::TestAppOptions with_window_commands() {
    testing::TestAppOptions options;
    register_window_commands(options.commands);
    return options;
}

TEST(ChatWindow, HasItsLabelPageTitleAndSizes) {
    auto spec = chat_window_spec(7);
    EXPECT_EQ(spec.label, "chat-7");
    EXPECT_EQ(spec.page, "index.html?chat=7");
    EXPECT_EQ(spec.title, "Lumora — chat #7");
    EXPECT_EQ(std::tuple(spec.width, spec.height, spec.min_width, spec.min_height),
              std::tuple(640, 540, 400, 320));
    // The id is appended with its sign, hence the two hyphens.
    EXPECT_EQ(chat_window_spec(-12).label, "chat--12");
}

TEST(OpenChatWindow, OpensOneWindowPerChatAndFocusesItTheSecondTime) {
    TestApp test(with_window_commands());
    test.register_state();
    for (int i = 0; i < 2; ++i) {
        auto answer = test.call("open_chat_window", {{"chatId", 7}});
        EXPECT_TRUE(answer.resolved) << answer.value;
        EXPECT_EQ(answer.value, nullptr);
    }
    // The first pass gives the "open", the second the "show" and the "focus".
    EXPECT_EQ(test.shell->window_calls(), (Strings{"open chat-7", "show chat-7", "focus chat-7"}));
    auto labels = test.shell->window_labels();
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "chat-7"), 1);
}

TEST(OpenChatWindow, RefusesAChatIdGivenAsText) {
    TestApp test(with_window_commands());
    test.register_state();
    // A text isn't converted to a number, and the refusal comes before the shell is touched.
    auto answer = test.call("open_chat_window", {{"chatId", "7"}});
    EXPECT_FALSE(answer.resolved);
    EXPECT_TRUE(answer.value.get<std::string>().starts_with(
        "invalid args `chatId` for command `open_chat_window`: "))
        << answer.value;
    EXPECT_TRUE(test.shell->window_calls().empty());
}

TEST(OpenChatWindow, AnswersTheWindowSystemsMessage) {
    TestApp test(with_window_commands());
    test.register_state();
    test.shell->refuse_new_windows("cannot open display");
    auto answer = test.call("open_chat_window", {{"chatId", 9}});
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.value, "cannot open display");
    // A refused window must not stay in the list under its label.
    auto labels = test.shell->window_labels();
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "chat-9"), 0);
}

}  // namespace
}  // namespace lumora
