// lumora-devserver: the local stand-in service as a program, for running the client by hand.
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "build_endpoints.hpp"
#include "devserver/dev_server.hpp"

namespace {

// Printed to stderr in both cases, after a bad argument and for --help.
constexpr const char* usage =
    "usage: lumora-devserver [--port N] [--control] [--ping-interval SECONDS]\n"
    "                        [--tls-cert FILE --tls-key FILE]\n"
    "Serves on 127.0.0.1 only. --control adds the test-control surface under /_control/.\n";

// Succeeds only when the whole text is one number: from_chars stops at the first character it
// can't use, so "80x" leaves end short of the text's end and fails. Empty text and values too
// large for long long fail through error. A minus sign is accepted, so the callers check the range
// themselves.
bool parse_number(std::string_view text, long long& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

// Exits with 0 after a stop signal or --help, 1 when an exception leaves the server, and 2 for a
// bad command line.
int main(int argc, char** argv) {
    lumora::devserver::DevServerOptions options;
    options.port = lumora::build::devserver_port;
    std::string certificate;
    std::string key;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool has_value = i + 1 < argc;
        long long number = 0;
        if (argument == "--control") {
            options.http_control = true;
        } else if (argument == "--port" && has_value && parse_number(argv[i + 1], number) &&
                   number >= 0 && number <= 65535) {
            options.port = static_cast<std::uint16_t>(number);
            ++i;
        } else if (argument == "--ping-interval" && has_value &&
                   parse_number(argv[i + 1], number) && number >= 0) {
            options.ping_interval = std::chrono::seconds(number);
            ++i;
        } else if (argument == "--tls-cert" && has_value) {
            certificate = argv[++i];
        } else if (argument == "--tls-key" && has_value) {
            key = argv[++i];
        } else {
            // Arguments are handled in order, so a bad one before --help still ends with 2.
            std::cerr << (argument == "--help" ? "" : "lumora-devserver: bad argument\n") << usage;
            return argument == "--help" ? 0 : 2;
        }
    }
    // Exactly one of the two being empty is refused; both empty means no TLS.
    if (certificate.empty() != key.empty()) {
        std::cerr << "lumora-devserver: --tls-cert and --tls-key go together\n" << usage;
        return 2;
    }
    if (!certificate.empty())
        options.tls = lumora::devserver::TlsFiles{certificate, key};
    // Only the HTTP control surface reads the journal in the program.
    options.keep_journal = options.http_control;

    // Blocked before the server's thread starts, so only sigwait below receives them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    try {
        lumora::devserver::DevServer server(options);
        // The port is asked of the server, not taken from the options. endl flushes the line now,
        // since the program next blocks in sigwait.
        std::cout << "lumora-devserver listening on 127.0.0.1:" << server.port() << " ("
                  << server.rest_base() << ", " << server.websocket_url() << ")" << std::endl;
        int received = 0;
        // Blocks until a stop signal arrives; leaving the try block then destroys the server
        // before main returns.
        sigwait(&stop_signals, &received);
    } catch (const std::exception& error) {
        std::cerr << "lumora-devserver: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
