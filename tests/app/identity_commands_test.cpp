/*
 * Calls the identity commands by name with JSON arguments and then looks at the places where they
 * leave a mark: the answer, the settings table, the in-memory state, the key ring, key.dat and the
 * server sessions. Each test gets a fresh app with only these commands registered. Creating,
 * importing or resuming makes an identity current, and signing out drops it while both copies of
 * the seed stay. The failure tests check that a refused command left things as they were.
 */
#include "app/identity_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/data_paths.hpp"
#include "common/base58.hpp"
#include "common/file_system.hpp"
#include "server/server_client.hpp"
#include "support/file_text.hpp"
#include "support/session_probe.hpp"
#include "support/test_app.hpp"

namespace lumora {
namespace {

using nlohmann::ordered_json;

CommandHandlers identity_handlers() {
    CommandHandlers handlers;
    register_identity_commands(handlers);
    return handlers;
}

using testing::read_file;

// The probe is declared before the app because the app is built with its hooks; the same order
// keeps it alive until the app is destroyed.
class IdentityCommandsTest : public ::testing::Test {
  protected:
    IdentityCommandsTest() : t({.commands = identity_handlers(), .hooks = sessions.hooks()}) {
        t.register_state();
    }

    // Goes to storage and not to the in-memory profile. nullopt means that the setting was never
    // written, as after a refused import; an emptied setting reads as "", as the nickname does
    // after a sign-out.
    std::optional<std::string> setting(const std::string& key) {
        return t.app->app_state().storage.lock()->get_setting(key);
    }
    std::string key_file() { return t.file("Lumora/key.dat"); }

    testing::SessionProbe sessions;
    testing::TestApp t;
};

// Tests compare this through dump(), so the order of the members counts as well as their values.
ordered_json no_identity() {
    return ordered_json{{"nickname", ""}, {"public_key", ""}, {"has_identity", false}};
}

TEST_F(IdentityCommandsTest, GetIdentityBeforeAnyIdentityIsEmpty) {
    auto answer = t.call("get_identity");
    ASSERT_TRUE(answer.resolved);
    EXPECT_EQ(answer.value.dump(), no_identity().dump());
}

TEST_F(IdentityCommandsTest, CreateIdentityStoresSeedSettingsSlotsAndStartsASession) {
    auto answer = t.call("create_identity", {{"nickname", "Алиса"}});
    ASSERT_TRUE(answer.resolved) << answer.value;
    const std::string public_key = answer.value["public_key"];
    // Members in their declared order.
    EXPECT_EQ(
        answer.value.dump(),
        ordered_json({{"nickname", "Алиса"}, {"public_key", public_key}, {"has_identity", true}})
            .dump());
    EXPECT_EQ(base58_decode(public_key)->size(), 32u);

    EXPECT_EQ(setting("nickname"), "Алиса");
    EXPECT_EQ(setting("public_key"), public_key);
    EXPECT_EQ(setting("status"), "online");

    auto& state = t.app->app_state();
    EXPECT_EQ(state.profile.copy(), (Profile{"Алиса", public_key}));
    const std::string seed = state.identity.copy()->seed_base58();
    EXPECT_EQ(t.key_ring->entry("lumora", "identity"), seed);
    EXPECT_EQ(read_file(key_file()), seed);

    // The login is waited for, since the command's answer does not say that it has happened.
    auto logins = sessions.wait_for_logins(1);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].public_key, public_key);
    EXPECT_EQ(t.call("get_identity").value.dump(), answer.value.dump());
}

// An emptied database or a sign-out leaves the seed on the device: onboarding
// carries on with it, and a new identity replaces it only when asked to.
TEST_F(IdentityCommandsTest, AStoredIdentityIsKeptUnlessItsReplacementIsConfirmed) {
    EXPECT_EQ(t.call("get_stored_identity").value.dump(),
              ordered_json({{"public_key", ""}}).dump());
    const std::string first =
        t.call("create_identity", {{"nickname", "Алиса"}}).value["public_key"];
    const std::string seed = t.call("export_keys").value;
    ASSERT_TRUE(t.call("sign_out").resolved);
    EXPECT_EQ(t.call("get_stored_identity").value["public_key"], first);

    // Without replaceStored the seed left by the sign-out blocks a new identity. The checks that
    // follow show that the refusal touched neither store and made no identity current.
    const auto refused = t.call("create_identity", {{"nickname", "Алиса"}});
    EXPECT_FALSE(refused.resolved);
    EXPECT_EQ(refused.value, std::string(stored_identity_kept));
    EXPECT_EQ(t.key_ring->entry("lumora", "identity"), seed);
    EXPECT_EQ(read_file(key_file()), seed);
    EXPECT_EQ(t.call("get_identity").value.dump(), no_identity().dump());

    // Resuming takes the new nickname but the old key: the public key equals the first one and the
    // exported seed is the same text.
    const auto resumed = t.call("resume_stored_identity", {{"nickname", "Алиса снова"}});
    ASSERT_TRUE(resumed.resolved) << resumed.value;
    EXPECT_EQ(resumed.value["public_key"], first);
    EXPECT_EQ(setting("nickname"), "Алиса снова");
    EXPECT_EQ(t.call("export_keys").value, seed);

    ASSERT_TRUE(t.call("sign_out").resolved);
    const auto replaced =
        t.call("create_identity", {{"nickname", "Вера"}, {"replaceStored", true}});
    ASSERT_TRUE(replaced.resolved) << replaced.value;
    EXPECT_NE(replaced.value["public_key"], first);
    EXPECT_EQ(t.call("get_stored_identity").value["public_key"], replaced.value["public_key"]);
}

TEST_F(IdentityCommandsTest, ResumingWithoutAStoredIdentityFails) {
    const auto answer = t.call("resume_stored_identity", {{"nickname", "Алиса"}});
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.value, "No stored identity");
    EXPECT_EQ(t.call("get_identity").value.dump(), no_identity().dump());
}

TEST_F(IdentityCommandsTest, ExportThenImportGivesTheSamePublicKey) {
    const std::string public_key =
        t.call("create_identity", {{"nickname", "bob"}}).value["public_key"];
    // The public key is not part of the exported text: the import derives it again from the seed,
    // so an equal key shows that nothing was lost on the way.
    const std::string seed = t.call("export_keys").value;
    ASSERT_TRUE(t.call("sign_out").resolved);

    auto imported = t.call("import_keys", {{"encoded", seed}, {"nickname", "bob2"}});
    ASSERT_TRUE(imported.resolved) << imported.value;
    EXPECT_EQ(imported.value["public_key"], public_key);
    EXPECT_EQ(imported.value["nickname"], "bob2");
    EXPECT_EQ(setting("nickname"), "bob2");
    EXPECT_EQ(setting("public_key"), public_key);
    EXPECT_EQ(t.call("export_keys").value, seed);
    // Creating and importing each log in, giving two logins, yet only one client is made, because
    // sign-out keeps the client and the import uses it again.
    EXPECT_EQ(sessions.wait_for_logins(2).size(), 2u);
    EXPECT_EQ(sessions.clients_created(), 1u);
}

TEST_F(IdentityCommandsTest, ImportWithoutNicknameKeepsTheStoredOneAndNeverMakesOneUp) {
    const auto seed = Identity::generate();
    // A status chosen earlier has to survive an import; creating an identity on a fresh database
    // ends with "online" instead.
    t.app->app_state().storage.lock()->set_setting("status", "dnd");

    auto first = t.call("import_keys", {{"encoded", seed.seed_base58()}});
    ASSERT_TRUE(first.resolved) << first.value;
    // With no nickname given and none stored, the answer carries an empty one and no setting is
    // written, so the gap stays visible as nullopt.
    EXPECT_EQ(first.value["nickname"], "");
    EXPECT_EQ(first.value["has_identity"], true);
    EXPECT_EQ(setting("nickname"), std::nullopt);
    EXPECT_EQ(setting("status"), "dnd");
    EXPECT_EQ(t.app->app_state().profile.copy(), (Profile{"", seed.public_key_base58()}));

    t.app->app_state().storage.lock()->set_setting("nickname", "carol");
    // null and an empty text both count as no nickname, so the stored "carol" wins in both calls.
    auto second = t.call("import_keys", {{"encoded", seed.seed_base58()}, {"nickname", nullptr}});
    EXPECT_EQ(second.value["nickname"], "carol");
    EXPECT_EQ(setting("nickname"), "carol");
    auto third = t.call("import_keys", {{"encoded", seed.seed_base58()}, {"nickname", ""}});
    EXPECT_EQ(third.value["nickname"], "carol");
}

TEST_F(IdentityCommandsTest, ImportOfAnotherAccountsKeyIsRefusedBeforeAnythingChanges) {
    const auto own = Identity::generate();
    const auto other = Identity::generate();
    // The seed belongs to other while the expected key is own's, so the comparison fails. The
    // checks below cover the places where an import would write: settings, key ring, key.dat and
    // the server client.
    auto refused = t.call("import_keys", {{"encoded", other.seed_base58()},
                                          {"nickname", "alice"},
                                          {"expectedPublicKey", own.public_key_base58()}});
    EXPECT_FALSE(refused.resolved);
    EXPECT_EQ(refused.value, std::string(import_key_mismatch));
    EXPECT_EQ(t.call("get_identity").value.dump(), no_identity().dump());
    EXPECT_EQ(setting("nickname"), std::nullopt);
    EXPECT_EQ(setting("public_key"), std::nullopt);
    EXPECT_EQ(t.key_ring->store_count(), 0u);
    EXPECT_FALSE(path_exists(key_file()));
    EXPECT_EQ(sessions.clients_created(), 0u);

    // The matching key, and an expectation left empty, are adopted.
    for (const ordered_json& expected :
         {ordered_json(own.public_key_base58()), ordered_json(""), ordered_json(nullptr)}) {
        auto adopted = t.call("import_keys", {{"encoded", own.seed_base58()},
                                              {"nickname", "alice"},
                                              {"expectedPublicKey", expected}});
        ASSERT_TRUE(adopted.resolved) << adopted.value;
        EXPECT_EQ(adopted.value["public_key"], own.public_key_base58());
    }
    EXPECT_EQ(setting("nickname"), "alice");
}

TEST_F(IdentityCommandsTest, MalformedImportsChangeNothing) {
    const std::string seed = Identity::generate().seed_base58();
    struct Case {
        std::string encoded;
        std::string text;
    };
    // Offsets count bytes from zero: a space in front is at 0, one appended sits at seed.size(),
    // and é is reported at its first byte though it takes two in UTF-8. The last two texts decode
    // well but to 31 and 33 bytes, one short of and one past the 32 of a seed, so they fail on
    // length and not on decoding.
    const Case cases[] = {
        {" " + seed,
         "Import decode error: provided string contained invalid character ' ' at byte 0"},
        {seed + " ",
         "Import decode error: provided string contained invalid character ' ' at byte " +
             std::to_string(seed.size())},
        {"é" + seed,
         "Import decode error: provided string contained non-ascii character starting at byte 0"},
        {base58_encode(std::vector<std::uint8_t>(31, 9)), "Key length mismatch"},
        {base58_encode(std::vector<std::uint8_t>(33, 9)), "Key length mismatch"},
    };
    for (const auto& c : cases) {
        auto answer = t.call("import_keys", {{"encoded", c.encoded}, {"nickname", "x"}});
        EXPECT_FALSE(answer.resolved);
        EXPECT_EQ(answer.value, c.text);
    }
    EXPECT_EQ(t.call("get_identity").value.dump(), no_identity().dump());
    EXPECT_EQ(setting("nickname"), std::nullopt);
    EXPECT_EQ(t.key_ring->store_count(), 0u);
    EXPECT_FALSE(path_exists(key_file()));
    EXPECT_EQ(sessions.clients_created(), 0u);
}

TEST_F(IdentityCommandsTest, SignOutDropsTheIdentityAndItsServerSessionButKeepsItsStores) {
    t.call("create_identity", {{"nickname", "dave"}});
    const std::string seed = t.call("export_keys").value;
    // The session a login of this identity left behind.
    const auto client = sessions.wait_for_logins(1).at(0).client;
    const Identity identity = *t.app->app_state().identity.copy();
    // Puts a finished server login in place: the client gets a token and an identity, and the
    // setting below repeats the token, so that sign-out has something to clear in both.
    ASSERT_TRUE(client->store_login(client->begin_login(), "tok-dave", identity));
    t.app->app_state().storage.lock()->set_setting("server_token", "tok-dave");

    auto answer = t.call("sign_out");
    ASSERT_TRUE(answer.resolved);
    EXPECT_EQ(answer.value, nullptr);

    EXPECT_EQ(t.call("get_identity").value.dump(), no_identity().dump());
    auto exported = t.call("export_keys");
    EXPECT_FALSE(exported.resolved);
    EXPECT_EQ(exported.value, "No identity");
    // The nickname is emptied, not removed, and public_key stays. The seed stays in both stores,
    // which is what lets the identity be resumed later.
    EXPECT_EQ(setting("nickname"), "");
    EXPECT_TRUE(setting("public_key").has_value());
    EXPECT_EQ(t.key_ring->entry("lumora", "identity"), seed);
    EXPECT_EQ(read_file(key_file()), seed);
    EXPECT_FALSE(t.app->app_state().identity.copy());

    EXPECT_EQ(client->token(), std::nullopt);
    EXPECT_FALSE(client->identity().has_value());
    EXPECT_EQ(setting("server_token"), "");
    // The client itself stays, for the next identity.
    EXPECT_EQ(t.app->app_state().server_client.copy(), client);
}

TEST_F(IdentityCommandsTest, SignOutWhoseSettingsWriteFailsChangesNothing) {
    t.call("create_identity", {{"nickname", "erin"}});
    // Without the table the settings write must fail. The identity can still be read and exported
    // afterwards, so a failed sign-out does not leave the app half signed out.
    t.app->app_state().storage.lock()->database().execute("DROP TABLE settings");
    auto answer = t.call("sign_out");
    EXPECT_FALSE(answer.resolved);
    EXPECT_NE(std::string(answer.value).find("settings"), std::string::npos) << answer.value;
    EXPECT_TRUE(t.call("get_identity").value["has_identity"]);
    EXPECT_TRUE(t.call("export_keys").resolved);
}

TEST_F(IdentityCommandsTest, CreateIdentityNeedsOnlyOneStoreForTheSeed) {
    t.key_ring->fail_stores("no Secret Service");
    auto answer = t.call("create_identity", {{"nickname", "frank"}});
    ASSERT_TRUE(answer.resolved) << answer.value;
    EXPECT_EQ(read_file(key_file()), t.call("export_keys").value);

    // With key.dat blocked as well the command fails before changing anything.
    std::filesystem::remove_all(t.file("Lumora"));
    // A plain file where the folder belongs makes key.dat impossible to write. Removing the folder
    // also took frank's seed with it, so the refusal comes from saving and not from the check for
    // a stored identity.
    std::ofstream(t.file("Lumora")) << "not a folder";
    auto refused = t.call("create_identity", {{"nickname", "grace"}});
    EXPECT_FALSE(refused.resolved);
    EXPECT_EQ(std::string(refused.value).rfind("Cannot save key: ", 0), 0u) << refused.value;
    EXPECT_EQ(t.call("get_identity").value["nickname"], "frank");
    EXPECT_EQ(setting("nickname"), "frank");
}

TEST_F(IdentityCommandsTest, CreateIdentityRefusesAMissingNickname) {
    auto answer = t.call("create_identity");
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.value,
              "invalid args `nickname` for command `create_identity`: command create_identity "
              "missing required key nickname");
}

}  // namespace
}  // namespace lumora
