/*
 * Pins which page addresses count as the application's own and how such addresses are built. One
 * case is built with app_page_url() and fed to origin_of_page(), so the two functions have to
 * agree on scheme and host.
 */
#include "config/app_scheme.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lumora {
namespace {

struct OriginCase {
    std::string uri;
    PageOrigin origin;
};

class PageOrigins : public ::testing::TestWithParam<OriginCase> {};

// Only pages the application's scheme serves count as its own; the bridge refuses
// every other sender.
TEST_P(PageOrigins, TellTheApplicationsPagesFromAllOthers) {
    EXPECT_EQ(origin_of_page(GetParam().uri), GetParam().origin) << GetParam().uri;
}

// The foreign cases are near misses: a host that merely begins with localhost, localhost as the
// user part before an @, the scheme in capitals, and the right prefix placed later in another
// address. A plain search for the prefix, or a comparison that ignores case, would let some of
// them through.
INSTANTIATE_TEST_SUITE_P(
    Uris, PageOrigins,
    ::testing::Values(OriginCase{"lumora://localhost/index.html", PageOrigin::application},
                      OriginCase{"lumora://localhost/index.html?chat=7", PageOrigin::application},
                      OriginCase{app_page_url("index.html"), PageOrigin::application},
                      OriginCase{"lumora://localhost.example.com/", PageOrigin::foreign},
                      OriginCase{"lumora://localhost@example.com/", PageOrigin::foreign},
                      OriginCase{"lumora://example.com/index.html", PageOrigin::foreign},
                      OriginCase{"LUMORA://localhost/index.html", PageOrigin::foreign},
                      OriginCase{"http://localhost/index.html", PageOrigin::foreign},
                      OriginCase{"https://example.com/lumora://localhost/", PageOrigin::foreign},
                      OriginCase{"data:text/html,<p>x</p>", PageOrigin::foreign},
                      OriginCase{"about:blank", PageOrigin::foreign},
                      OriginCase{"", PageOrigin::foreign}));

// The query has to come through unescaped.
TEST(AppPageUrl, PutsThePageUnderTheSchemesRoot) {
    EXPECT_EQ(app_page_url("index.html?chat=7"), "lumora://localhost/index.html?chat=7");
}

}  // namespace
}  // namespace lumora
