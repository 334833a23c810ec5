#include "webdriver_client.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace lumora::testing {
namespace {

int free_loopback_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

struct HttpAnswer {
    long status;
    std::string body;
};

// One HTTP exchange with the driver; nothing when it cannot be reached.
std::optional<HttpAnswer> http(const std::string& method, const std::string& url,
                               const std::string& body) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    std::string answer;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
    if (method != "GET") {
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
    }
    auto result = curl_easy_perform(curl.get());
    curl_slist_free_all(headers);
    if (result != CURLE_OK) {
        return std::nullopt;
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    return HttpAnswer{status, answer};
}

}  // namespace

WebDriverSession::WebDriverSession(const std::string& program,
                                   const std::vector<std::string>& args) {
    int port = free_loopback_port();
    base_ = "http://127.0.0.1:" + std::to_string(port);
    std::string port_arg = "--port=" + std::to_string(port);
    char* argv[] = {const_cast<char*>("WebKitWebDriver"), port_arg.data(), nullptr};
    if (posix_spawnp(&driver_, "WebKitWebDriver", nullptr, nullptr, argv, environ) != 0) {
        throw std::runtime_error("WebKitWebDriver cannot be started");
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!http("GET", base_ + "/status", "")) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("WebKitWebDriver does not answer");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    nlohmann::json options{{"binary", program}, {"args", args}};
    auto answer =
        request("POST", "/session",
                {{"capabilities", {{"alwaysMatch", {{"webkitgtk:browserOptions", options}}}}}});
    session_ = answer.at("sessionId");
}

WebDriverSession::~WebDriverSession() {
    if (!session_.empty()) {
        http("DELETE", base_ + "/session/" + session_, "");
    }
    if (driver_ > 0) {
        kill(driver_, SIGTERM);
        waitpid(driver_, nullptr, 0);
    }
}

nlohmann::json WebDriverSession::request(const std::string& method, const std::string& path,
                                         const nlohmann::json& body) {
    auto url =
        base_ + (session_.empty() || path == "/session" ? path : "/session/" + session_ + path);
    auto answer = http(method, url, body.is_null() ? "{}" : body.dump());
    if (!answer) {
        throw std::runtime_error("no answer from WebKitWebDriver to " + path);
    }
    auto parsed = nlohmann::json::parse(answer->body);
    const auto& value = parsed.at("value");
    if (answer->status != 200) {
        throw std::runtime_error(path + ": " + value.value("message", value["error"].dump()));
    }
    return value;
}

nlohmann::json WebDriverSession::execute(const std::string& script, nlohmann::json args) {
    return request("POST", "/execute/sync", {{"script", script}, {"args", args}});
}

bool WebDriverSession::wait_until(const std::string& script, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (execute(script) == true) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::vector<std::string> WebDriverSession::window_handles() {
    return request("GET", "/window/handles").get<std::vector<std::string>>();
}

void WebDriverSession::switch_to_window(const std::string& handle) {
    request("POST", "/window", {{"handle", handle}});
}

std::string WebDriverSession::current_url() {
    return request("GET", "/url");
}

std::string WebDriverSession::title() {
    return request("GET", "/title");
}

}  // namespace lumora::testing
