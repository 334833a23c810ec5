/*
 * Checks which addresses invitation_link accepts, by a table of whole addresses and the verdict
 * expected for each.
 */
#include "shell/invitation_link.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lumora {
namespace {

TEST(InvitationLink, OnlyAPrintableLumoraimAddressOfBoundedLengthPasses) {
    const std::string longest =
        "lumoraim://add/" + std::string(max_invitation_link_length - 15, 'k');
    struct Case {
        std::string address;
        bool passes;
    };
    const Case cases[] = {
        {.address = "lumoraim://add/AbC123", .passes = true},
        {.address = "LumoraIM://add/AbC123", .passes = true},
        {.address = longest, .passes = true},
        {.address = longest + "k", .passes = false},
        {.address = "lumoraim:", .passes = false},
        {.address = "file:///home/user/lumoraim://add/x", .passes = false},
        {.address = "https://example.org/?lumoraim://add/x", .passes = false},
        {.address = "lumoraim://add/a b", .passes = false},
        {.address = "lumoraim://add/a\nb", .passes = false},
        {.address = "lumoraim://add/\xd0\xba", .passes = false},
    };
    for (const auto& [address, passes] : cases) {
        // Cut to 60 characters, so that the longest addresses do not flood a failure message.
        SCOPED_TRACE(address.substr(0, 60));
        const auto link = invitation_link(address);
        EXPECT_EQ(link.has_value(), passes);
        if (link) {
            // An accepted address comes back unchanged, its letter case included.
            EXPECT_EQ(*link, address);
        }
    }
}

}  // namespace
}  // namespace lumora
