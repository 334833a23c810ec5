#pragma once

#include <spdlog/logger.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumora::testing {

struct LogRecord {
    std::string logger;
    spdlog::level::level_enum level;
    std::string message;
};

// Attaches a recording sink to the given loggers for the life of the object.
class LogCapture {
  public:
    explicit LogCapture(std::vector<std::shared_ptr<spdlog::logger>> loggers);
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture();

    std::vector<LogRecord> records() const;
    // The messages of one logger, in the order they were logged.
    std::vector<std::string> messages(const std::string& logger) const;

  private:
    class Sink;
    std::shared_ptr<Sink> sink_;
    std::vector<std::shared_ptr<spdlog::logger>> loggers_;
};

// Whether the sink is where captures attach to a logger: it stays once a test
// of the process captured the logger.
bool is_capture_point(const spdlog::sink_ptr& sink);

}  // namespace lumora::testing
