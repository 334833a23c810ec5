#include <gtest/gtest.h>

#include "storage_fixture.hpp"

namespace lumora {
namespace {

using GroupMemberQueries = testing::StorageTest;

TEST_F(GroupMemberQueries, AnExistingMemberIsLeftAsItWas) {
    testing::NowWindow window;
    storage_.add_group_member("g", "me", "Я", true);
    window.close();
    storage_.add_group_member("g", "me", "Другое имя", false);
    storage_.add_group_member("g", "bob", "Боб", false);
    storage_.add_group_member("h", "me", "Я", false);

    auto members = storage_.list_group_members("g");
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].group_id, "g");
    EXPECT_EQ(members[0].public_key, "me");
    EXPECT_EQ(members[0].nickname, "Я");
    EXPECT_TRUE(members[0].is_admin);
    EXPECT_TRUE(window.holds(members[0].joined_at));
    EXPECT_EQ(members[1].public_key, "bob");
    EXPECT_FALSE(members[1].is_admin);
    EXPECT_TRUE(storage_.list_group_members("nobody").empty());
}

TEST_F(GroupMemberQueries, RemoveTakesOneMemberOfOneGroup) {
    storage_.add_group_member("g", "me", "Я", true);
    storage_.add_group_member("g", "bob", "Боб", false);
    storage_.add_group_member("h", "me", "Я", false);
    storage_.remove_group_member("g", "me");
    storage_.remove_group_member("g", "stranger");
    auto members = storage_.list_group_members("g");
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].public_key, "bob");
    EXPECT_EQ(storage_.list_group_members("h").size(), 1u);
}

}  // namespace
}  // namespace lumora
