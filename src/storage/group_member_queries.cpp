/*
 * Keeps the member list of each group in the group_members table, one row per pair of group and
 * public key.
 */
#include "common/clock.hpp"
#include "storage/row_reader.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

// Each read takes the next column, so this order has to match the SELECT in list_group_members.
GroupMember map_group_member_row(RowReader& row) {
    GroupMember member;
    member.group_id = row.text();
    member.public_key = row.text();
    member.nickname = row.text();
    member.is_admin = row.flag();
    member.joined_at = row.integer();
    return member;
}

}  // namespace

void Storage::add_group_member(std::string_view group_id, std::string_view public_key,
                               std::string_view nickname, bool is_admin) {
    // Adding a member twice changes nothing: the first row keeps its nickname, admin flag and
    // joined_at.
    database_
        .prepare(
            "INSERT INTO group_members (group_id, public_key, nickname, is_admin, joined_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(group_id, public_key) DO NOTHING")
        .bind_all(group_id, public_key, nickname, is_admin, unix_now())
        .run();
}

// Ordering by rowid does not depend on joined_at, which several members may share.
std::vector<GroupMember> Storage::list_group_members(std::string_view group_id) {
    auto statement = database_.prepare(
        "SELECT group_id, public_key, nickname, is_admin, joined_at FROM group_members "
        "WHERE group_id = ?1 ORDER BY rowid");
    statement.bind(1, group_id);
    return read_rows(statement, map_group_member_row);
}

void Storage::remove_group_member(std::string_view group_id, std::string_view public_key) {
    database_.prepare("DELETE FROM group_members WHERE group_id = ?1 AND public_key = ?2")
        .bind_all(group_id, public_key)
        .run();
}

}  // namespace lumora
