/*
 * Builds each named logger on the first call to its accessor and returns that same one afterwards.
 * Function-local statics make the first construction safe when several threads arrive together.
 */
#include "common/log.hpp"

#include <spdlog/spdlog.h>

namespace lumora::log {
namespace {

std::shared_ptr<spdlog::logger> make_logger(const char* name) {
    // Constructed directly, so it is not in spdlog's registry and spdlog::get() does not find it.
    auto logger = std::make_shared<spdlog::logger>(name);
    logger->set_level(spdlog::level::trace);
    logger->flush_on(spdlog::level::warn);
    return logger;
}

}  // namespace

std::shared_ptr<spdlog::logger> const& lib() {
    static const auto logger = make_logger("lumoramsg_lib");
    return logger;
}

std::shared_ptr<spdlog::logger> const& server() {
    static const auto logger = make_logger("lumoramsg_lib::server");
    return logger;
}

std::shared_ptr<spdlog::logger> const& storage() {
    static const auto logger = make_logger("lumoramsg_lib::storage");
    return logger;
}

}  // namespace lumora::log
