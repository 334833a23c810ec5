/*
 * Creates an organisation through the client's commands, takes its first channel, and lets the
 * peer join by invite over plain HTTP. The ids stored on the way are what channel_path is built
 * from, so a test calls create_org_with_peer first or assigns both ids itself.
 */
#pragma once

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "support/http_client.hpp"
#include "support/service_fixture.hpp"
#include "support/test_socket.hpp"

namespace lumora::testing {

// The user's organisation on the devserver, made through the commands, with the
// peer as a member of the given role and an outsider who belongs to none.
class OrgWorkspaceTest : public ServiceCommandTest {
  protected:
    void create_org_with_peer(const std::string& peer_role = "member") {
        sign_in();
        org_id =
            result("server_create_org", {{"name", "Acme"}, {"description", ""}, {"avatarUrl", ""}})
                .at("id")
                .get<std::string>();
        const auto teams = result("server_get_org_teams", {{"orgId", org_id}});
        channel_id = teams.at(0).at("channels").at(0).at("id").get<std::string>();
        const std::string token =
            result("server_create_org_invite",
                   {{"orgId", org_id}, {"role", peer_role}, {"expiresIn", 24}})
                .at("token")
                .get<std::string>();
        const HttpResult joined =
            post_json(server.rest_base(), "/api/v1/orgs/join", {{"token", token}}, peer_token);
        // ASSERT_EQ returns from this function alone, which must therefore stay void; the calling
        // test runs on.
        ASSERT_EQ(joined.status, 200) << joined.body;
        take_requests();
    }

    std::unique_ptr<TestSocket> connect_outsider() {
        // Counted before the socket opens, so that the wait below is for this new connection and
        // not an earlier one.
        const std::size_t before = server.connections().size();
        auto socket = std::make_unique<TestSocket>(server.port(), "/ws?token=" + outsider_token);
        EXPECT_TRUE(socket->open());
        EXPECT_TRUE(wait_for_connections(server, before + 1));
        return socket;
    }

    // Whether a frame of that type arrives within a short while.
    static bool receives(TestSocket& socket, const std::string& type) {
        // Each frame starts a new wait of 300 ms, and frames of other types are used up while
        // looking.
        while (auto text = socket.next_text(std::chrono::milliseconds(300))) {
            if (nlohmann::json::parse(*text).at("type") == type)
                return true;
        }
        return false;
    }

    std::string channel_path() const {
        return "/api/v1/orgs/" + org_id + "/channels/" + channel_id;
    }

    TestIdentity outsider;
    // Needs outsider, so it must stay declared after it.
    std::string outsider_token = log_in(server, outsider);
    std::string org_id;
    std::string channel_id;
};

}  // namespace lumora::testing
