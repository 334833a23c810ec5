/*
 * Checks how navigation_verdict sorts addresses into loading, downloading and refusing, by a table
 * of whole addresses.
 */
#include "shell/navigation_policy.hpp"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(NavigationVerdict, OnlyOwnPagesLoadOnlyBlobsDownloadAndDataIsRefused) {
    struct Case {
        const char* uri;
        NavigationVerdict verdict;
    };
    const Case cases[] = {
        {"lumora://localhost/index.html", NavigationVerdict::load},
        {"lumora://localhost/index.html?chat=7", NavigationVerdict::load},
        {"blob:lumora://localhost/6f1c2a9e-0d3b-4c55-9a11-3f6e2b7c8d90",
         NavigationVerdict::download},
        {"data:text/html,<script>alert(1)</script>", NavigationVerdict::refuse},
        {"data:application/octet-stream;base64,AAAA", NavigationVerdict::refuse},
        {"DATA:text/plain,x", NavigationVerdict::refuse},
        {"http://127.0.0.1:9/", NavigationVerdict::refuse},
        {"https://example.org/", NavigationVerdict::refuse},
        {"file:///etc/passwd", NavigationVerdict::refuse},
        {"about:blank", NavigationVerdict::refuse},
    };
    for (const Case& c : cases)
        EXPECT_EQ(navigation_verdict(c.uri), c.verdict) << c.uri;
}

}  // namespace
}  // namespace lumora
