/*
 * Checks how an uploaded file's bytes are fetched back by the address in its record, and which
 * addresses are accepted for that. Most of the work runs through the service: a file is uploaded
 * by command, its `url` is taken from the answer, and that address is given to the content
 * command, which returns the bytes as Base64. Because the request carries the user's token, the
 * tests also fix that the address has to lie on the service before anything is sent.
 */
#include <gtest/gtest.h>

#include "common/base64.hpp"
#include "org_workspace_fixture.hpp"

namespace lumora::testing {
namespace {

using devserver::ScriptedAnswer;
using nlohmann::json;

class OrgFileContent : public OrgWorkspaceTest {
  protected:
    // Uploads the bytes, given as a JSON array of numbers, and returns the address from the
    // record. The organisation and the channel have to exist first, so create_org_with_peer()
    // comes before it.
    std::string uploaded_url(const json& bytes) {
        return result("server_upload_org_file", {{"orgId", org_id},
                                                 {"channelId", channel_id},
                                                 {"fileName", "a.bin"},
                                                 {"mimeType", "application/octet-stream"},
                                                 {"data", bytes}})
            .at("url")
            .get<std::string>();
    }
};

TEST_F(OrgFileContent, AnswersTheBytesTheFileAddressServesAsBase64) {
    create_org_with_peer();
    // The bytes include NUL, 255 and a CR LF pair, which would be cut off or altered if the
    // content were handled as text.
    const std::string url = uploaded_url({0, 104, 105, 255, 13, 10});
    // Drops the requests of the setup and the upload, so that the count below covers the download
    // alone.
    take_requests();
    EXPECT_EQ(result("server_get_org_file_content", {{"url", url}}),
              base64_encode(std::vector<std::uint8_t>{0, 104, 105, 255, 13, 10}));
    const auto requests = take_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(server.rest_base() + requests[0].target, url);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + user_token);
}

// The pane shows who uploaded a file from the listing as from the live upload.
TEST_F(OrgFileContent, TheListingNamesTheUploaderAsTheUploadDid) {
    create_org_with_peer();
    // The nickname is set before the upload, so both the upload's answer and the later listing
    // have a name to show.
    result("server_update_profile", {{"nickname", "Алиса"}});
    const auto uploaded = result("server_upload_org_file", {{"orgId", org_id},
                                                            {"channelId", channel_id},
                                                            {"fileName", "a.bin"},
                                                            {"mimeType", "text/plain"},
                                                            {"data", {1}}});
    const auto listed =
        result("server_list_channel_files",
               {{"orgId", org_id}, {"channelId", channel_id}, {"limit", 50}, {"offset", 0}});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(uploaded.at("uploader_name"), "Алиса");
    EXPECT_EQ(listed.at(0).at("uploader_name"), "Алиса");
}

TEST_F(OrgFileContent, AnEmptyFileAnswersEmptyText) {
    create_org_with_peer();
    EXPECT_EQ(result("server_get_org_file_content", {{"url", uploaded_url(json::array())}}), "");
}

// The record's address comes from the service: the token goes only to the service itself.
TEST_F(OrgFileContent, AnAddressOffTheServiceIsRefusedBeforeAnythingIsSent) {
    sign_in();
    take_requests();
    // Same scheme, host and path as a real file address, with only the port one higher, so
    // comparing the host alone would not be enough.
    const std::string other_port =
        "http://127.0.0.1:" + std::to_string(server.port() + 1) + "/api/v1/org-files/x";
    // A relative path and an empty string are refused as well: the address must be absolute, even
    // when the path would be right on the service.
    for (const std::string& url :
         {other_port, std::string("https://files.example/x"), std::string("file:///etc/passwd"),
          std::string("javascript:alert(1)"), std::string("/api/v1/org-files/x"), std::string()}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(failure("server_get_org_file_content", {{"url", url}}),
                  "The file is not on the service");
    }
    EXPECT_TRUE(take_requests().empty());
}

TEST_F(OrgFileContent, ARefusalOrAMissingSessionFails) {
    sign_in();
    const std::string url = server.rest_base() + "/api/v1/org-files/gone";
    // No reply is scripted here, so the 404 is the test service's own answer for a file it does
    // not have.
    EXPECT_EQ(failure("server_get_org_file_content", {{"url", url}}),
              "Download failed: 404 Not Found");
    // The body "oops" must not appear in the failure, which is built from the status alone, unlike
    // that of the organisation commands.
    server.script_next("GET", "/api/v1/org-files/gone", ScriptedAnswer{500, "oops", "text/plain"});
    EXPECT_EQ(failure("server_get_org_file_content", {{"url", url}}),
              "Download failed: 500 Internal Server Error");
    install_client_without_token();
    EXPECT_EQ(failure("server_get_org_file_content", {{"url", url}}), "Not authenticated");
    *app.app->app_state().server_client.lock() = nullptr;
    EXPECT_EQ(failure("server_get_org_file_content", {{"url", url}}), "Not connected");
    EXPECT_TRUE(
        failure("server_get_org_file_content", json::object()).starts_with("invalid args `url`"));
}

}  // namespace
}  // namespace lumora::testing
