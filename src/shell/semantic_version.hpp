#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

// MAJOR.MINOR.PATCH with an optional pre-release ("-rc.1") and build part ("+abc"),
// ordered by semantic-version precedence: the build part counts for nothing, a
// pre-release comes before its release.
struct SemanticVersion {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> prerelease;  // its dot-separated identifiers

    friend std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);
    friend bool operator==(const SemanticVersion& a, const SemanticVersion& b) {
        return (a <=> b) == 0;
    }
};

// Nothing when the text is no semantic version. A leading "v" is allowed.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// The version, or lumora::Error "{what} is no semantic version: {text}".
SemanticVersion require_semantic_version(const std::string& text, const char* what);

}  // namespace lumora
