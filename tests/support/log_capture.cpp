#include "support/log_capture.hpp"

#include <spdlog/sinks/base_sink.h>

#include <algorithm>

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

LogCapture::LogCapture(std::vector<std::shared_ptr<spdlog::logger>> loggers)
    : sink_(std::make_shared<Sink>()), loggers_(std::move(loggers)) {
    for (auto& logger : loggers_)
        logger->sinks().push_back(sink_);
}

LogCapture::~LogCapture() {
    for (auto& logger : loggers_) {
        auto& sinks = logger->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    }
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
