#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "storage/database.hpp"

namespace lumora {

using DatabaseKey = std::array<std::uint8_t, 32>;

// The handle on the encrypted database: one connection, one method per query.
// The connection is opened without SQLite's own mutex, so every call must be
// made under the application's storage lock. Each table family's queries live
// in a file of their own (settings_queries.cpp, ...).
class Storage {
public:
    // Opens (creating when missing) the database at the path with the raw key,
    // converting a plaintext database first. Throws lumora::Error.
    static Storage open(const std::string& path, const DatabaseKey& key);

    Storage(Storage&&) noexcept = default;
    Storage& operator=(Storage&&) noexcept = default;

    // For callers that hold one transaction around several methods.
    Database& database() { return database_; }

    // Settings.
    std::optional<std::string> get_setting(std::string_view key);
    void set_setting(std::string_view key, std::string_view value);

private:
    explicit Storage(Database database) : database_(std::move(database)) {}

    Database database_;
};

}  // namespace lumora
