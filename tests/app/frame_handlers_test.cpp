/*
 * Drives the table that maps a frame's type to its handler, first by itself and then through a
 * whole test app. The dispatch test swaps in a table of its own, sends raw text through the app
 * and compares two outcomes: what the handlers recorded and what reached the server log. The
 * handlers share one local vector, so its order is the order of dispatch.
 */
#include "app/frame_handlers.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/log.hpp"
#include "support/log_capture.hpp"
#include "support/test_app.hpp"

namespace lumora {
namespace {

using nlohmann::json;

struct Handled {
    std::string type;
    json payload;
};

TEST(FrameHandlers, ATypeHasOneHandler) {
    FrameHandlers frames;
    frames.add("typing", [](const auto&, std::string_view, const json&) {});
    EXPECT_THROW(frames.add("typing", [](const auto&, std::string_view, const json&) {}),
                 std::logic_error);
    EXPECT_THROW(frames.add_pass_through("typing", page_events::typing), std::logic_error);
    EXPECT_NE(frames.find("typing"), nullptr);
    EXPECT_EQ(frames.find("Typing"), nullptr);
}

TEST(FrameHandlers, DispatchHandsTypeAndPayloadToTheTypesHandlerOnly) {
    std::vector<Handled> handled;
    testing::TestAppOptions options;
    options.frames = FrameHandlers{};
    for (const char* type : {"a", "b"}) {
        options.frames.add(
            type, [&handled](const auto&, std::string_view frame_type, const json& payload) {
                handled.push_back({std::string(frame_type), payload});
            });
    }
    // Moving the options hands the filled table to the app; the vector its handlers refer to was
    // declared earlier and so outlives them.
    testing::TestApp app(std::move(options));
    testing::LogCapture logs({log::server()});

    // Nested far deeper than anything may be copied or shown: dropped unread.
    const std::string deep =
        R"({"type":"a","payload":)" + std::string(200'000, '[') + std::string(200'000, ']') + "}";
    for (const std::string& frame : std::vector<std::string>{
             deep,
             R"({"type":"b","payload":{"n":1},"extra":true})",
             R"({"type":"a","payload":null})",
             R"({"type":"c","payload":{}})",
             R"({"type":"a"})",
             R"({"payload":{}})",
             R"(["a",{}])",
             "not json",
         }) {
        app.app->frames().dispatch(app.app, frame);
    }
    // Of eight frames two reach a handler. An extra member does no harm, and an explicit null
    // payload counts as a payload while a missing one does not.
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[0].type, "b");
    EXPECT_EQ(handled[0].payload, (json{{"n", 1}}));
    EXPECT_EQ(handled[1].type, "a");
    EXPECT_EQ(handled[1].payload, nullptr);
    EXPECT_EQ(logs.messages("lumoramsg_lib::server"),
              (std::vector<std::string>{"Unknown server WS event: c"}));
}

}  // namespace
}  // namespace lumora
