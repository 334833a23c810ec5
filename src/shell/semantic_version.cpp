/*
 * Reads version texts and puts them in order. parse_semantic_version peels the text from the
 * outside in: a leading "v", the build part, the pre-release, then the three numbers; a fault in
 * one of them gives nothing, which require_semantic_version turns into an Error. The comparison
 * relies on the parser having refused leading zeros in numeric identifiers, so a version filled in
 * by hand must keep to that too.
 */
#include "shell/semantic_version.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

#include "common/error.hpp"

namespace lumora {
namespace {

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Gives nothing for a number that does not fit 64 bits: 18446744073709551615 is read, one more is
// refused.
std::optional<std::uint64_t> numeric_part(std::string_view text) {
    // No leading zeros: "01" is not a version number.
    if (!all_digits(text) || (text.size() > 1 && text[0] == '0')) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Keeps empty parts, so that callers can refuse them: "1..2" gives "1", "" and "2", and an empty
// text gives one empty part. The parts point into the caller's text.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

bool valid_identifier(std::string_view id, bool numeric_needs_no_leading_zero) {
    if (id.empty()) {
        return false;
    }
    bool allowed = std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-';
    });
    if (!allowed) {
        return false;
    }
    // With the flag set "01" is refused, while "0" and "0a" pass; build identifiers come without
    // the flag and may be "01".
    return !numeric_needs_no_leading_zero || !all_digits(id) || id.size() == 1 || id[0] != '0';
}

std::strong_ordering compare_identifiers(const std::string& a, const std::string& b) {
    bool a_numeric = all_digits(a), b_numeric = all_digits(b);
    if (a_numeric && b_numeric) {
        // Equal-length digit strings without leading zeros order as numbers.
        if (a.size() != b.size()) {
            // The longer number is the larger: "9" comes before "10" as 1 < 2 digits. Nothing is
            // converted, so length cannot overflow.
            return a.size() <=> b.size();
        }
        return a.compare(b) <=> 0;
    }
    if (a_numeric != b_numeric) {
        // A numeric identifier comes before one with letters: "1" before "alpha".
        return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return a.compare(b) <=> 0;
}

}  // namespace

std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) {
    if (auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
        order != 0) {
        return order;
    }
    if (a.prerelease.empty() || b.prerelease.empty()) {
        // false orders before true, so the version with a pre-release is the lesser; two releases
        // are equal.
        return a.prerelease.empty() <=> b.prerelease.empty();  // a release after its pre-releases
    }
    auto count = std::min(a.prerelease.size(), b.prerelease.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (auto order = compare_identifiers(a.prerelease[i], b.prerelease[i]); order != 0) {
            return order;
        }
    }
    // All shared identifiers are equal, so the longer list wins: "rc" comes before "rc.1".
    return a.prerelease.size() <=> b.prerelease.size();
}

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
    if (text.starts_with('v')) {
        text.remove_prefix(1);
    }
    // Cut off before the hyphen is looked for, since a build part may contain one: "1.2.3+a-b" has
    // no pre-release. It is checked, then dropped.
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        for (auto id : split(text.substr(plus + 1), '.')) {
            if (!valid_identifier(id, false)) {
                return std::nullopt;
            }
        }
        text = text.substr(0, plus);
    }
    SemanticVersion version;
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        // Only the first hyphen separates: "1.0.0-a-b.2" gives "a-b" and "2". A bare "1.0.0-"
        // gives one empty identifier and is refused.
        for (auto id : split(text.substr(dash + 1), '.')) {
            if (!valid_identifier(id, true)) {
                return std::nullopt;
            }
            version.prerelease.emplace_back(id);
        }
        text = text.substr(0, dash);
    }
    auto core = split(text, '.');
    if (core.size() != 3) {
        return std::nullopt;
    }
    auto major = numeric_part(core[0]), minor = numeric_part(core[1]),
         patch = numeric_part(core[2]);
    if (!major || !minor || !patch) {
        return std::nullopt;
    }
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

SemanticVersion require_semantic_version(const std::string& text, const char* what) {
    auto version = parse_semantic_version(text);
    if (!version) {
        throw Error(std::string(what) + " is no semantic version: " + text);
    }
    return *version;
}

}  // namespace lumora
