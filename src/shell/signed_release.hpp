#pragma once

#include <string>
#include <string_view>

namespace lumora {

// What an update's signer says it signed, in the signature's trusted comment:
// tab-separated `key:value` fields, among them `file:<the file's name>` and
// `version:<x.y.z>` (others, such as minisign's `timestamp`, are ignored).
// The comment is covered by the signature, the manifest is not: a host can name
// any signed file under any version in the manifest, so only the signed fields
// tell which build a file is.
struct SignedRelease {
    std::string file;
    std::string version;
};

// Reads the fields; a comment without both, with either twice, or with an empty
// one is refused with lumora::Error.
SignedRelease parse_signed_release(std::string_view trusted_comment);

// The offered update as the manifest names it, and the build that runs.
struct OfferedRelease {
    std::string file;  // the last segment of the file's URL
    std::string version;
    std::string running_version;
};

// Refuses (lumora::Error) a signed release whose file or version is not the one
// the manifest offers, or whose version is not newer than the running build's: a
// genuine old build offered as the newest is never installed.
void require_signed_release(const SignedRelease& signed_release, const OfferedRelease& offered);

// The last path segment of a URL, without query or fragment: the file's name.
std::string file_name_of_url(std::string_view url);

}  // namespace lumora
