#include "messaging/stealth_list.hpp"

#include <algorithm>

#include "common/error.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

constexpr std::string_view stealth_list_key = "stealth_list";

std::string join(const std::vector<std::string>& entries) {
    std::string joined;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            joined += ',';
        joined += entries[i];
    }
    return joined;
}

// Read, change and write back; the caller's storage lock keeps this from interleaving
// with another change.
template <typename Change>
void change_stealth_list(Storage& storage, Change change) {
    auto entries = split_stealth_list(storage.get_setting(stealth_list_key).value_or(""));
    change(entries);
    storage.set_setting(stealth_list_key, join(entries));
}

}  // namespace

std::vector<std::string> split_stealth_list(std::string_view stored) {
    std::vector<std::string> entries;
    while (!stored.empty()) {
        const auto comma = stored.find(',');
        const auto piece = stored.substr(0, comma);
        if (!piece.empty())
            entries.emplace_back(piece);
        if (comma == std::string_view::npos)
            break;
        stored.remove_prefix(comma + 1);
    }
    return entries;
}

std::vector<std::string> read_stealth_list(Storage& storage) {
    try {
        return split_stealth_list(storage.get_setting(stealth_list_key).value_or(""));
    } catch (const Error&) {
        return {};
    }
}

void add_to_stealth_list(Storage& storage, std::string_view public_key) {
    change_stealth_list(storage, [&](std::vector<std::string>& entries) {
        if (std::find(entries.begin(), entries.end(), public_key) == entries.end()) {
            entries.emplace_back(public_key);
        }
    });
}

void remove_from_stealth_list(Storage& storage, std::string_view public_key) {
    change_stealth_list(
        storage, [&](std::vector<std::string>& entries) { std::erase(entries, public_key); });
}

}  // namespace lumora
