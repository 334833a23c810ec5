#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "shell/minisign.hpp"

namespace lumora {

// The largest update file downloaded and checked (on disk, piece by piece).
inline constexpr std::size_t max_update_bytes = std::size_t{512} << 20;
// The longest the manifest's fetch may take.
inline constexpr std::chrono::milliseconds manifest_deadline{std::chrono::minutes(1)};

// What an installation answers in a build that trusts no update key.
inline constexpr const char* no_update_key_text = "Эта сборка не устанавливает обновления";

struct UpdaterSettings {
    std::string manifest_endpoint;  // ".../latest.json"
    std::string public_key;         // base64 of the minisign public-key file
    std::string current_version;
    std::string bundle_path;      // the running bundle ($APPIMAGE); empty without one
    std::string download_folder;  // per-user, created 0700
    // The longest a whole download may take: the largest file at about 150 KB/s.
    std::chrono::milliseconds download_deadline{std::chrono::hours(1)};
};

struct AvailableUpdate {
    std::string version;
    std::string notes;
    std::string pub_date;
};

// How a download goes, for the page's progress bar.
struct UpdateProgress {
    std::function<void(std::optional<std::uint64_t> content_length)> started;
    std::function<void(std::size_t chunk_length)> progress;
    std::function<void()> finished;
};

// The self-updater of the single-file bundle. It fetches the manifest, takes a
// newer version only, downloads that version's file into its own folder, checks
// the file's minisign signature with the configured key, and replaces the running
// bundle. The manifest is not signed, so the signature's trusted comment must name
// the offered file and version (see signed_release.hpp), and that version must be
// newer than the running one: a genuine old build offered as the newest is refused
// before it is downloaded. Beyond the signature check, this goes past the plain
// "verify the file" rule: without it every build ever signed could be installed. The URL and
// signature of a found update stay here: the page only names the version it wants installed. Safe
// to call from any thread, one call at a time doing network or file work.
class Updater {
  public:
    explicit Updater(UpdaterSettings settings);

    // Nothing when there is no bundle to replace or the manifest's version is not
    // newer than the running one. Throws lumora::Error when the check fails.
    std::optional<AvailableUpdate> check();

    // Downloads, verifies and installs the update the last check found with this
    // version. Throws lumora::Error; a file that fails its check is removed and
    // nothing is replaced. When only the replacement fails (a folder the user
    // cannot write), the verified file stays for `install_for_user`.
    void download_and_install(const std::string& version, const UpdateProgress& progress);

    // Installs the file this updater downloaded and verified as
    // "{home}/.local/bin/Lumora.AppImage" (mode 0755) and answers that path. The
    // file is checked again (a regular file of the user, not a link, the same
    // signature) before a byte is copied.
    std::string install_for_user(const std::string& home);

    // False when the build trusts no update key: updates are found, never installed.
    bool installs_updates() const { return !settings_.public_key.empty(); }

    // The bundle path a successful installation replaced, for the restart.
    std::optional<std::string> installed_bundle() const;

  private:
    struct Found {
        AvailableUpdate update;
        std::string url;
        MinisignSignature signature;
    };
    struct Downloaded {
        std::string path;
        MinisignSignature signature;
    };

    std::string download(const Found& found, const UpdateProgress& progress);

    const UpdaterSettings settings_;
    mutable std::mutex mutex_;  // guards the three members below, never held across work
    std::optional<Found> found_;
    std::optional<Downloaded> verified_;
    std::optional<std::string> installed_;
};

}  // namespace lumora
