/*
 * Checks which requests permission_granted allows, by a table of request kind, asking page and
 * expected answer.
 */
#include "shell/permission_policy.hpp"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(PermissionPolicy, GrantsCameraAndMicrophoneToTheApplicationsOwnPageOnly) {
    struct Case {
        PermissionKind kind;
        std::string page;
        bool granted;
    };
    const Case cases[] = {
        {PermissionKind::media_capture, "lumora://localhost/index.html", true},
        {PermissionKind::media_capture, "lumora://localhost/index.html?chat=7", true},
        {PermissionKind::media_capture, "lumora://localhost.evil.example/index.html", false},
        {PermissionKind::media_capture, "lumora://other/index.html", false},
        {PermissionKind::media_capture, "https://localhost/index.html", false},
        {PermissionKind::media_capture, "http://127.0.0.1:47800/", false},
        {PermissionKind::media_capture, "about:blank", false},
        {PermissionKind::media_capture, "", false},
        {PermissionKind::display_capture, "lumora://localhost/index.html", false},
        {PermissionKind::other, "lumora://localhost/index.html", false},
        {PermissionKind::other, "https://example.org/", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(permission_granted(c.kind, c.page), c.granted)
            << static_cast<int>(c.kind) << " " << c.page;
    }
}

}  // namespace
}  // namespace lumora
