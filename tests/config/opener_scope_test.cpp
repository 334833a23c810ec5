/*
 * Runs a table of addresses through opener_allows() to pin which ones may be opened.
 */
#include "config/opener_scope.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lumora {
namespace {

struct OpenerCase {
    std::string url;
    bool allowed;
};

class OpenerScope : public ::testing::TestWithParam<OpenerCase> {};

TEST_P(OpenerScope, OpensOnlyMailTelephoneAndWebAddresses) {
    EXPECT_EQ(opener_allows(GetParam().url), GetParam().allowed) << GetParam().url;
}

// The scheme has to stand at the very start in lower case, so a leading space or HTTPS is refused.
// Non-ASCII hosts and mailboxes pass, but bytes that are not valid UTF-8 do not. A web address
// needs a host: three slashes in a row are refused.
INSTANTIATE_TEST_SUITE_P(
    Urls, OpenerScope,
    ::testing::Values(
        OpenerCase{"https://example.com/page?q=1", true},
        OpenerCase{"http://localhost:8080/", true}, OpenerCase{"mailto:someone@example.com", true},
        OpenerCase{"tel:88005553535", true}, OpenerCase{"https://пример.рф/", true},
        OpenerCase{"mailto:почта@пример.рф", true}, OpenerCase{"ftp://example.com/file", false},
        OpenerCase{"file:///etc/passwd", false}, OpenerCase{"javascript:alert(1)", false},
        OpenerCase{"https://", false},
        OpenerCase{"https://x", false},  // the pattern wants more after the host
        OpenerCase{"https:///etc/passwd", false}, OpenerCase{"HTTPS://example.com", false},
        OpenerCase{" https://example.com", false}, OpenerCase{"tel:+7", false},
        OpenerCase{"", false}, OpenerCase{"https://\xff\xfe.com/", false}));

}  // namespace
}  // namespace lumora
