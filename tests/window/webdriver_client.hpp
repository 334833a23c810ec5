#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace lumora::testing {

// Drives one program through WebKitWebDriver over its HTTP protocol. The driver
// runs for the life of the object, on a free loopback port; the session starts
// the program with the given arguments.
class WebDriverSession {
  public:
    WebDriverSession(const std::string& program, const std::vector<std::string>& args);
    WebDriverSession(const WebDriverSession&) = delete;
    WebDriverSession& operator=(const WebDriverSession&) = delete;
    ~WebDriverSession();

    // The script's return value; the driver's error message fails the test.
    nlohmann::json execute(const std::string& script,
                           nlohmann::json args = nlohmann::json::array());
    // Repeats the script every 50 ms until it returns true, at most `seconds`.
    bool wait_until(const std::string& script, double seconds = 10);
    std::vector<std::string> window_handles();
    void switch_to_window(const std::string& handle);
    std::string current_url();
    std::string title();

  private:
    nlohmann::json request(const std::string& method, const std::string& path,
                           const nlohmann::json& body = nullptr);

    pid_t driver_ = -1;
    std::string base_;
    std::string session_;
};

}  // namespace lumora::testing
