#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <chrono>
#include <cstring>
#include <string>

#include "app/command_args.hpp"
#include "app/command_handlers.hpp"
#include "channels/link_preview.hpp"
#include "common/base64.hpp"
#include "common/error.hpp"
#include "support/run_coroutine.hpp"
#include "support/scripted_http_server.hpp"
#include "support/service_fixture.hpp"

namespace lumora::testing {
namespace {

// The seam: the page server on 127.0.0.1 is let in, every other address stays refused.
bool only_127_0_0_1(const sockaddr* address, socklen_t length) {
    // The length is checked before the copy below, which would otherwise read past a shorter
    // address.
    if (address->sa_family != AF_INET || length < sizeof(sockaddr_in))
        return false;
    // Copied instead of cast, which avoids reading a sockaddr through a pointer to another type.
    sockaddr_in v4{};
    std::memcpy(&v4, address, sizeof v4);
    return ntohl(v4.sin_addr.s_addr) == 0x7F000001;
}

std::string http_answer(const std::string& status_line, const std::string& headers,
                        const std::string& body) {
    // Each header in headers must bring its own line end, since Content-Length follows directly.
    // The length counts bytes, so Cyrillic bodies are declared correctly.
    return "HTTP/1.1 " + status_line + "\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

std::string html(const std::string& body, const std::string& status = "200 OK") {
    return http_answer(status, "Content-Type: text/html; charset=utf-8\r\n", body);
}

std::string redirect_to(const std::string& location, const std::string& status = "302 Found") {
    return http_answer(status, "Location: " + location + "\r\n", "");
}

class LinkPreviewFetch : public ::testing::Test {
  protected:
    LinkPreview fetch(const std::string& path,
                      std::chrono::milliseconds limit = std::chrono::seconds(8)) {
        LinkPreviewOptions options;
        options.allow_address = only_127_0_0_1;
        options.time_limit = limit;
        return run_coroutine(fetch_link_preview(pages.base() + path, options));
    }
    // Returns the message of the Error that fetch throws. A fetch that succeeds is recorded as a
    // test failure and gives an empty string; an exception of another type passes through and
    // fails the test in gtest.
    std::string failure(const std::string& path) {
        try {
            fetch(path);
        } catch (const Error& error) {
            return error.what();
        }
        ADD_FAILURE() << "the preview of " << path << " did not fail";
        return {};
    }

    ScriptedHttpServer pages;
};

TEST_F(LinkPreviewFetch, AnswersTheCardOfAnHtmlPage) {
    pages.answer_raw_next(html(R"(<meta property="og:title" content="Заголовок">
        <meta property="og:description" content="Описание">
        <meta property="og:site_name" content="Сайт">)"));
    const LinkPreview preview = fetch("/article?id=1");
    EXPECT_EQ(preview.url, pages.base() + "/article?id=1");
    EXPECT_EQ(preview.title, "Заголовок");
    EXPECT_EQ(preview.description, "Описание");
    EXPECT_EQ(preview.site_name, "Сайт");
    // No picture named gives nullopt. A picture that was named but could not be had gives an empty
    // string instead, as a later test shows.
    EXPECT_EQ(preview.image, std::nullopt);
    const auto requests = pages.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/article?id=1");
    EXPECT_EQ(requests[0].headers.at("user-agent"), "Mozilla/5.0 (compatible; Lumora/1.0)");
    // Without this header the server is not invited to send a compressed body.
    EXPECT_FALSE(requests[0].headers.contains("accept-encoding"));
}

TEST_F(LinkPreviewFetch, AnErrorPageIsReadLikeAnyOther) {
    pages.answer_raw_next(html("<title>Не найдено</title>", "404 Not Found"));
    EXPECT_EQ(fetch("/missing").title, "Не найдено");
}

TEST_F(LinkPreviewFetch, AnswersThatAreNoPageOrSayNothingFail) {
    // The first two answers hold a usable title, so it is the content type, wrong or absent, that
    // makes them fail. The third has the right type but nothing to show.
    pages.answer_raw_next(
        http_answer("200 OK", "Content-Type: application/xhtml+xml\r\n", "<title>x</title>"));
    EXPECT_EQ(failure("/xhtml"), "not html");
    pages.answer_raw_next(http_answer("200 OK", "", "<title>x</title>"));
    EXPECT_EQ(failure("/untyped"), "not html");
    pages.answer_raw_next(html("<p>nothing to show</p>"));
    EXPECT_EQ(failure("/plain"), "no preview data");
}

TEST_F(LinkPreviewFetch, AnEmptyTitleIsStillAPreview) {
    // A title that is present but empty is enough to avoid "no preview data", and stays distinct
    // from the absent description.
    pages.answer_raw_next(html("<title></title>"));
    const LinkPreview preview = fetch("/");
    EXPECT_EQ(preview.title, "");
    EXPECT_EQ(preview.description, std::nullopt);
}

TEST_F(LinkPreviewFetch, APageWithoutEndIsCutAfterItsFirstPart) {
    // The server never finishes this body, so the fetch has to stop reading by itself. With a
    // limit of 60 seconds, returning in under 30 proves that the timeout did not end it.
    pages.answer_endlessly_next("200 OK", "text/html", "<title>Endless</title>");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(fetch("/stream", std::chrono::seconds(60)).title, "Endless");
    // Ended by the cut, not by the time limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

TEST_F(LinkPreviewFetch, RedirectsAreFollowedAndEachHopChecked) {
    // The first hop gives a relative Location, the second an absolute one. The preview still
    // reports the address first asked for, not the one it arrived at.
    pages.answer_raw_next(redirect_to("/second", "301 Moved Permanently"));
    pages.answer_raw_next(redirect_to(pages.base() + "/third", "307 Temporary Redirect"));
    pages.answer_raw_next(html("<title>Arrived</title>"));
    const LinkPreview preview = fetch("/first");
    EXPECT_EQ(preview.title, "Arrived");
    EXPECT_EQ(preview.url, pages.base() + "/first");
    ASSERT_EQ(pages.requests().size(), 3u);
    EXPECT_EQ(pages.requests()[2].target, "/third");

    // The next hop's address is checked again: 127.0.0.2 is loopback, never connected.
    pages.answer_raw_next(redirect_to("http://127.0.0.2:9/admin"));
    EXPECT_EQ(failure("/to-loopback"), "Address not allowed: 127.0.0.2");
    // And its scheme.
    pages.answer_raw_next(redirect_to("file:///etc/passwd"));
    EXPECT_EQ(failure("/to-file"), "Unsupported URL scheme: file");
}

TEST_F(LinkPreviewFetch, AChainOfMoreThanTenRedirectsFails) {
    // Hops 0 to 10 queue eleven redirects. The first request and ten followed redirects make 11
    // requests; the eleventh redirect is the one that fails.
    for (int hop = 0; hop <= 10; ++hop)
        pages.answer_raw_next(redirect_to("/hop"));
    EXPECT_EQ(failure("/start"), "More than 10 redirects");
    EXPECT_EQ(pages.requests().size(), 11u);

    // The boundary from the other side: ten redirects and then a page also take 11 requests, and
    // succeed.
    for (int hop = 0; hop < 10; ++hop)
        pages.answer_raw_next(redirect_to("/hop"));
    pages.answer_raw_next(html("<title>Ten</title>"));
    EXPECT_EQ(fetch("/start").title, "Ten");
}

TEST_F(LinkPreviewFetch, OnlyHttpAndHttpsAddressesAreFetched) {
    for (const char* url : {"ftp://example.org/x", "javascript:alert(1)", "not an address"}) {
        SCOPED_TRACE(url);
        EXPECT_THROW(run_coroutine(fetch_link_preview(url, {only_127_0_0_1})), Error);
    }
    EXPECT_TRUE(pages.requests().empty());
}

TEST_F(LinkPreviewFetch, ThePictureComesAsADataUrl) {
    // The length is given explicitly: 8 bytes of signature and 5 of "bytes" make 13.
    const std::string png("\x89PNG\r\n\x1a\nbytes", 13);
    pages.answer_raw_next(
        html(R"(<title>T</title><meta property="og:image" content="/img/a.png">)"));
    pages.answer_raw_next(http_answer("200 OK", "Content-Type: image/png\r\n", png));
    const LinkPreview preview = fetch("/dir/page");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(png.data());
    EXPECT_EQ(preview.image,
              "data:image/png;base64," + base64_encode(std::span(bytes, png.size())));
    // The reference starts with a slash, so it resolves against the host and not against /dir/ of
    // the page.
    ASSERT_EQ(pages.requests().size(), 2u);
    EXPECT_EQ(pages.requests()[1].target, "/img/a.png");
}

TEST_F(LinkPreviewFetch, APictureThatCannotBeHadLeavesTheImageEmpty) {
    // The first three pictures are requested and then rejected for their type, status or size, the
    // last being one byte over the limit. The other two are refused by address or scheme before
    // any request is made.
    const struct {
        const char* what;
        std::string reference;
        std::string answer;  // empty: no request is expected
    } cases[] = {
        {"not a picture", "/a.svg",
         http_answer("200 OK", "Content-Type: image/svg+xml\r\n", "<svg onload=x()/>")},
        {"a refusal", "/a.png", http_answer("404 Not Found", "Content-Type: image/png\r\n", "x")},
        {"too large", "/a.png",
         http_answer("200 OK", "Content-Type: image/png\r\n",
                     std::string(preview_picture_limit + 1, 'x'))},
        {"a private address", "http://10.0.0.1/a.png", ""},
        {"another scheme", "file:///etc/passwd", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The server keeps its request log across cases, so each case compares with the count
        // before it.
        const std::size_t before = pages.requests().size();
        pages.answer_raw_next(
            html("<title>T</title><meta property=\"og:image\" content=\"" + c.reference + "\">"));
        // An answer queued for a picture that is never requested would stay in the queue and be
        // served as the next case's page.
        if (!c.answer.empty())
            pages.answer_raw_next(c.answer);
        const LinkPreview preview = fetch("/page");
        EXPECT_EQ(preview.title, "T");
        // A failed picture does not fail the preview: the title survives and the image is empty,
        // not nullopt.
        EXPECT_EQ(preview.image, "");
        EXPECT_EQ(pages.requests().size(), before + (c.answer.empty() ? 1 : 2));
    }
}

TEST_F(LinkPreviewFetch, TheTimeLimitCoversTheWholeExchange) {
    pages.stall_next();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(fetch("/slow", std::chrono::milliseconds(300)), Error);
    // The bound lies below the default limit of 8 seconds, so a fetch that ignored the 300 ms
    // passed in would be noticed.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// Through the dispatcher the command has no seam: a loopback page is never connected.
class LinkPreviewCommand : public ServiceCommandTest {};

TEST_F(LinkPreviewCommand, RefusesLoopbackAddresses) {
    ScriptedHttpServer page_server;
    page_server.answer_raw_next(html("<title>secret</title>"));
    EXPECT_EQ(failure("fetch_link_preview", {{"url", page_server.base() + "/"}}),
              "Address not allowed: 127.0.0.1");
    EXPECT_TRUE(page_server.requests().empty());
    // A url that is not a string is refused while the arguments are read, with a message of its
    // own.
    EXPECT_TRUE(failure("fetch_link_preview", {{"url", 5}}).starts_with("invalid args"));
}

// The real-window tests' switch lets the command reach a loopback page, and only then.
TEST(LinkPreviewHosts, LoopbackPagesAreReachedOnlyWithTheTestSwitch) {
    ScriptedHttpServer page_server;
    // Two pages are queued although one request is expected, so a public_only fetch that wrongly
    // got through would find an answer and show up in the count.
    page_server.answer_raw_next(html("<title>Локальная</title>"));
    page_server.answer_raw_next(html("<title>Локальная</title>"));
    auto fetch_with = [&](PreviewHosts hosts) {
        CommandHandlers handlers;
        register_link_preview_command(handlers, hosts);
        // std::get throws if the command was registered as another kind of handler. The coroutine
        // runs to its end inside the lambda, while handlers still exists.
        const auto& handler = std::get<AsyncHandler>(*handlers.find("fetch_link_preview"));
        return run_coroutine(
            handler(nullptr, CommandArgs("fetch_link_preview",
                                         nlohmann::json{{"url", page_server.base() + "/local"}})));
    };
    EXPECT_THROW(fetch_with(PreviewHosts::public_only), Error);
    EXPECT_TRUE(page_server.requests().empty());
    EXPECT_EQ(fetch_with(PreviewHosts::public_and_loopback)["title"], "Локальная");
    EXPECT_EQ(page_server.requests().size(), 1U);
}

}  // namespace
}  // namespace lumora::testing
