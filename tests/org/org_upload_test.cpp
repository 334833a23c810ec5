/*
 * Runs the organisation file upload command against the devserver and checks both ends: the JSON
 * the command returns and the HTTP request it sent. Tests that need a real channel call
 * create_org_with_peer first, which sets the ids that upload_args reads and empties the request
 * record, so a later take_requests sees what the uploads sent. The refusal test sets made-up ids
 * instead and scripts the service's answers for that path. Failures are matched by message, which
 * tells a local refusal from one by the service.
 */
#include <gtest/gtest.h>

#include "org_workspace_fixture.hpp"

namespace lumora::testing {
namespace {

using devserver::ScriptedAnswer;
using nlohmann::json;

class OrgUpload : public OrgWorkspaceTest {
  protected:
    // The ids are read at the call, so they must be set before it. A braced list given as data
    // becomes a JSON array of byte values: {1} is sent as [1].
    json upload_args(const std::string& name, const std::string& type, json data) const {
        return {{"orgId", org_id},
                {"channelId", channel_id},
                {"fileName", name},
                {"mimeType", type},
                {"data", std::move(data)}};
    }
};

TEST_F(OrgUpload, TheServiceReceivesOneFilePartWithItsNameTypeAndBytes) {
    create_org_with_peer();
    auto peer_socket = connect_peer();
    // A quote, CR and LF would end the name's quoted text or its header line.
    const std::string name = "отчёт \"итог\"\r\nX-Injected: 1.txt";
    const auto file = result("server_upload_org_file",
                             upload_args(name, "application/pdf", {0, 104, 105, 255, 13, 10}));
    EXPECT_EQ(file.at("original_name"), name);
    EXPECT_EQ(file.at("mime_type"), "application/pdf");
    EXPECT_EQ(file.at("size_bytes"), 6);
    EXPECT_EQ(file.at("uploader_pk"), user.public_key);

    const auto requests = take_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, channel_path() + "/files");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + user_token);
    const std::string type = requests[0].header("Content-Type").value_or("");
    ASSERT_TRUE(type.starts_with("multipart/form-data; boundary=")) << type;
    const std::string boundary = type.substr(type.find('=') + 1);
    const std::string& body = requests[0].body;
    EXPECT_TRUE(body.starts_with("--" + boundary + "\r\n")) << body;
    // The CR LF before the closing delimiter belongs to the delimiter. The file's own bytes also
    // end in 13, 10, so the body holds both pairs here; the download below shows that the file
    // kept its own.
    EXPECT_TRUE(body.ends_with("\r\n--" + boundary + "--\r\n")) << body;
    EXPECT_NE(body.find("Content-Disposition: form-data; name=\"file\"; "
                        "filename=\"отчёт %22итог%22%0D%0AX-Injected: 1.txt\"\r\n"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("\r\nContent-Type: application/pdf\r\n\r\n"), std::string::npos);
    EXPECT_EQ(body.find("\r\nX-Injected"), std::string::npos);

    // The other member hears of it, and its address serves the bytes back.
    const auto frame = next_event(*peer_socket, "org_file_uploaded");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->at("id"), file.at("id"));
    const HttpResult content = perform(HttpCall("GET", file.at("url").get<std::string>()));
    EXPECT_EQ(content.status, 200);
    EXPECT_EQ(content.body, std::string("\0hi\xff\r\n", 6));
}

TEST_F(OrgUpload, AnEmptyFileIsUploaded) {
    create_org_with_peer();
    // json::array() is spelled out because an empty {} would make a JSON null, not an array
    // without bytes.
    EXPECT_EQ(
        result("server_upload_org_file", upload_args("empty.txt", "text/plain", json::array()))
            .at("size_bytes"),
        0);
}

TEST_F(OrgUpload, ABadTypeOrByteIsRefusedBeforeAnythingIsSent) {
    create_org_with_peer();
    for (const char* type : {"text", "text/", "/plain", "text/plain\r\nX-Injected: 1",
                             "text/plain; charset=utf-8", "text/pl ain", "", "тип/вид"}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(failure("server_upload_org_file", upload_args("a.txt", type, {1})),
                  "Invalid MIME type");
    }
    // Braces make one-element arrays: [256] and [-1] lie just outside a byte's range of 0 to 255.
    // The last value is a plain string where an array is expected.
    for (const json& data : {json{256}, json{-1}, json{1.5}, json{"1"}, json("AQI=")}) {
        SCOPED_TRACE(data.dump());
        EXPECT_TRUE(failure("server_upload_org_file", upload_args("a.txt", "text/plain", data))
                        .starts_with("invalid args `data`"));
    }
    // The setup emptied the record at its end, so any request found here would come from a refused
    // upload.
    EXPECT_TRUE(take_requests().empty());
}

TEST_F(OrgUpload, ARefusalFailsWithTheAnswerBody) {
    sign_in();
    org_id = "o1";
    channel_id = "c1";
    const std::string path = channel_path() + "/files";
    server.script_next("POST", path, ScriptedAnswer{413, "too large", "text/plain"});
    EXPECT_EQ(failure("server_upload_org_file", upload_args("a", "text/plain", {1})),
              "Upload failed: too large");
    server.script_next("POST", path, ScriptedAnswer{500, ""});
    EXPECT_EQ(failure("server_upload_org_file", upload_args("a", "text/plain", {1})),
              "Upload failed: ");
    // A success status is not enough: without a file record in data the command still fails.
    server.script_next("POST", path, ScriptedAnswer{201, R"({"data":null})"});
    EXPECT_EQ(failure("server_upload_org_file", upload_args("a", "text/plain", {1})),
              "Пустой ответ сервера");
    *app.app->app_state().server_client.lock() = nullptr;
    EXPECT_EQ(failure("server_upload_org_file", upload_args("a", "text/plain", {1})),
              "Not connected");
    install_client_without_token();
    EXPECT_EQ(failure("server_upload_org_file", upload_args("a", "text/plain", {1})),
              "Not authenticated");
}

}  // namespace
}  // namespace lumora::testing
