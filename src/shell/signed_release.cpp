/*
 * Reads the file name and version out of a signature's trusted comment and holds them against the
 * update on offer. parse_signed_release comes first and its result goes to require_signed_release;
 * each refusal is a thrown Error. The signature itself is not verified here, so the comment must
 * come from one that already was.
 */
#include "shell/signed_release.hpp"

#include <optional>

#include "common/error.hpp"
#include "shell/semantic_version.hpp"

namespace lumora {
namespace {

// A repeated field is refused even when both values agree, so neither the first nor the last
// silently wins.
void take_field(std::optional<std::string>& slot, std::string_view value, const char* name) {
    if (slot) {
        throw Error(std::string("The update signature names its ") + name + " twice");
    }
    if (value.empty()) {
        throw Error(std::string("The update signature names an empty ") + name);
    }
    slot = std::string(value);
}

}  // namespace

SignedRelease parse_signed_release(std::string_view trusted_comment) {
    std::optional<std::string> file;
    std::optional<std::string> version;
    while (true) {
        const auto end = trusted_comment.find('\t');
        const std::string_view field = trusted_comment.substr(0, end);
        // Only the first colon splits, so "file:a:b" gives the value "a:b". A field without a
        // colon is skipped.
        const auto colon = field.find(':');
        if (colon != std::string_view::npos) {
            const std::string_view key = field.substr(0, colon);
            const std::string_view value = field.substr(colon + 1);
            if (key == "file") {
                take_field(file, value, "file");
            } else if (key == "version") {
                take_field(version, value, "version");
            }
        }
        // Must come before remove_prefix: npos + 1 wraps to 0, which would remove nothing and loop
        // forever.
        if (end == std::string_view::npos) {
            break;
        }
        trusted_comment.remove_prefix(end + 1);
    }
    if (!file || !version) {
        throw Error("The update signature does not name the file and version it signed");
    }
    return {.file = std::move(*file), .version = std::move(*version)};
}

void require_signed_release(const SignedRelease& signed_release, const OfferedRelease& offered) {
    if (signed_release.file != offered.file) {
        throw Error("The update signature is for the file " + signed_release.file + ", not " +
                    offered.file);
    }
    if (signed_release.version != offered.version) {
        throw Error("The update file is signed as version " + signed_release.version +
                    ", not the offered " + offered.version);
    }
    const auto signed_version =
        require_semantic_version(signed_release.version, "The signed version");
    // An equal version is refused too: with 1.4.0 running, a signed 1.4.0 fails and 1.4.1 passes.
    if (signed_version <=
        require_semantic_version(offered.running_version, "The running version")) {
        throw Error("The update file is version " + signed_release.version +
                    ", not newer than the running " + offered.running_version);
    }
}

// The query is cut first, so a slash inside it does not count: "/dl/app.bin?from=a/b" gives
// "app.bin". A path that ends in a slash gives an empty name.
std::string file_name_of_url(std::string_view url) {
    const auto stop = url.find_first_of("?#");
    const std::string_view path = url.substr(0, stop);
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace lumora
