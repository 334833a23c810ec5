#include "support/log_capture.hpp"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>

#include <algorithm>
#include <map>

namespace lumora::testing {

class LogCapture::Sink : public spdlog::sinks::base_sink<std::mutex> {
  public:
    std::vector<LogRecord> records() {
        std::lock_guard lock(mutex_);
        return records_;
    }

  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        records_.push_back({std::string(msg.logger_name.begin(), msg.logger_name.end()), msg.level,
                            std::string(msg.payload.begin(), msg.payload.end())});
    }
    void flush_() override {}

  private:
    std::vector<LogRecord> records_;
};

namespace {

std::mutex points_mutex;
std::map<const spdlog::logger*, std::shared_ptr<spdlog::sinks::dist_sink_mt>> points;

// Where captures attach to a logger: one distributing sink per logger, added on first
// use and kept. A logger's own sink list must not change while another thread logs
// through it (a task of the test may still log as a capture ends); the distributing
// sink adds and removes under the lock its logging takes.
std::shared_ptr<spdlog::sinks::dist_sink_mt> capture_point(spdlog::logger& logger) {
    std::lock_guard lock(points_mutex);
    auto& point = points[&logger];
    if (!point) {
        point = std::make_shared<spdlog::sinks::dist_sink_mt>();
        logger.sinks().push_back(point);
    }
    return point;
}

}  // namespace

bool is_capture_point(const spdlog::sink_ptr& sink) {
    std::lock_guard lock(points_mutex);
    return std::any_of(points.begin(), points.end(),
                       [&](const auto& entry) { return entry.second == sink; });
}

LogCapture::LogCapture(std::vector<std::shared_ptr<spdlog::logger>> loggers)
    : sink_(std::make_shared<Sink>()), loggers_(std::move(loggers)) {
    for (auto& logger : loggers_)
        capture_point(*logger)->add_sink(sink_);
}

LogCapture::~LogCapture() {
    for (auto& logger : loggers_)
        capture_point(*logger)->remove_sink(sink_);
}

std::vector<LogRecord> LogCapture::records() const {
    return sink_->records();
}

std::vector<std::string> LogCapture::messages(const std::string& logger) const {
    std::vector<std::string> result;
    for (auto& record : records()) {
        if (record.logger == logger)
            result.push_back(record.message);
    }
    return result;
}

}  // namespace lumora::testing
