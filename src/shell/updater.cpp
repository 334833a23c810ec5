/*
 * Finds a newer bundle, downloads it, verifies it and puts it in place of the running one. check()
 * stores an offer in found_, and download_and_install() needs that offer, so it must come later.
 * The verified file is noted in verified_, from which install_for_user() can install it elsewhere
 * if the replacement failed. Each step copies the shared state under the mutex and does its
 * network and file work without the lock.
 */
#include "shell/updater.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/error.hpp"
#include "common/file_system.hpp"
#include "common/log.hpp"
#include "shell/semantic_version.hpp"
#include "shell/signed_release.hpp"
#include "shell/update_fetch.hpp"
#include "shell/update_files.hpp"
#include "shell/update_manifest.hpp"

namespace lumora {
namespace {

// The file name under the download folder; the version is checked to be a
// semantic version, so it names no other folder.
std::string download_name(const std::string& version) {
    return "Lumora-" + version + ".AppImage";
}

void make_executable_folder(const std::string& path) {
    std::string partial;
    // Starts at 1 so that the leading slash does not yield an empty path. "/home/u/.local/bin"
    // makes "/home", "/home/u", "/home/u/.local" and then the whole path; folders that exist are
    // passed over.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at == path.size() || path[at] == '/') {
            partial = path.substr(0, at);
            if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) {
                throw_os_error(errno);
            }
        }
    }
}

// Copies the downloaded file over the target, the copy checked against the
// signature before it takes the target's place.
void install_verified(const MinisignPublicKey& key, const MinisignSignature& signature,
                      const FileDescriptor& download, const std::string& target) {
    replace_file_with_checked_copy(target, download.get(), 0755,
                                   [&](int copy) { verify_minisign_file(key, signature, copy); });
}

}  // namespace

Updater::Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}

std::optional<AvailableUpdate> Updater::check() {
    if (settings_.bundle_path.empty()) {
        return std::nullopt;  // not running from a bundle: nothing to replace
    }
    auto manifest = parse_update_manifest(
        fetch_update_text(settings_.manifest_endpoint,
                          {.max_bytes = max_manifest_bytes, .deadline = manifest_deadline}));
    auto offered = require_semantic_version(manifest.version, "The update manifest's version");
    auto running = require_semantic_version(settings_.current_version, "The running version");
    // An equal or older version also drops an offer from an earlier check, so it can no longer be
    // installed.
    if (offered <= running) {
        std::lock_guard lock(mutex_);
        found_.reset();
        return std::nullopt;
    }
    auto entry = manifest.platforms.find(update_platform);
    // A throw here, like a failed fetch above, leaves the offer of an earlier check in place.
    if (entry == manifest.platforms.end()) {
        throw Error(std::string("The update manifest has no file for ") + update_platform);
    }
    Found found{.update = {.version = manifest.version,
                           .notes = manifest.notes,
                           .pub_date = manifest.pub_date},
                .url = entry->second.url,
                .signature = parse_minisign_signature(entry->second.signature)};
    // Taken only now, after the fetch, so installed_bundle() never waits for the network.
    std::lock_guard lock(mutex_);
    found_ = found;
    return found.update;
}

// Fetches into a ".part" file and renames it once it is complete and flushed, so the returned path
// does not name a half-written file. The content is still unverified at that point; the caller
// checks it.
std::string Updater::download(const Found& found, const UpdateProgress& progress) {
    make_private_folder(settings_.download_folder);
    auto path = settings_.download_folder + "/" + download_name(found.update.version);
    auto part = path + ".part";
    {
        // The inner block closes the descriptor before the rename. A ".part" left by an
        // interrupted run is removed by create_private_file.
        auto file = create_private_file(part);
        try {
            fetch_update_url(
                found.url, {.max_bytes = max_update_bytes, .deadline = settings_.download_deadline},
                {.started = progress.started, .piece = [&](std::span<const char> piece) {
                     write_all(file.get(),
                               {reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()});
                     if (progress.progress) {
                         progress.progress(piece.size());
                     }
                 }});
            // Flushed before the rename, as otherwise the new name could survive a crash without
            // its data.
            if (::fsync(file.get()) != 0) {
                throw_os_error(errno);
            }
        } catch (...) {
            ::unlink(part.c_str());
            throw;
        }
    }
    rename_file(part, path);
    return path;
}

void Updater::download_and_install(const std::string& version, const UpdateProgress& progress) {
    std::optional<Found> found;
    {
        // Works on a copy, so a check() that changes found_ meanwhile does not alter the URL or
        // signature in use.
        std::lock_guard lock(mutex_);
        found = found_;
    }
    // The caller must name the version on offer: after a later check found another one, a request
    // for the earlier version is refused.
    if (!found || found->update.version != version) {
        throw Error("No update to version " + version + " was found");
    }
    if (settings_.bundle_path.empty()) {
        throw Error("The program does not run from a bundle that could be replaced");
    }
    if (!installs_updates()) {
        throw Error(no_update_key_text);
    }
    auto key = parse_minisign_public_key(settings_.public_key);
    // What the signer says the file is, before a byte of it is fetched.
    verify_minisign_comment(key, found->signature);
    // The trusted comment is parsed only after its own signature has been verified, because its
    // file and version decide whether the download starts.
    require_signed_release(parse_signed_release(found->signature.trusted_comment),
                           {.file = file_name_of_url(found->url),
                            .version = found->update.version,
                            .running_version = settings_.current_version});
    auto path = download(*found, progress);
    FileDescriptor downloaded;
    try {
        // The descriptor stays open from the verification to the installation, so the copy is made
        // from the file that was verified even if the path is replaced in between.
        downloaded = open_own_regular_file(path, max_update_bytes);
        verify_minisign_file(key, found->signature, downloaded.get());
    } catch (...) {
        ::unlink(path.c_str());  // a file that fails its check is never kept
        throw;
    }
    {
        std::lock_guard lock(mutex_);
        // Recorded before the replacement is tried. If install_verified throws, the file and this
        // record remain for install_for_user; on success both are removed below.
        verified_ = Downloaded{.path = path, .signature = found->signature};
    }
    // Signals that the file is downloaded and verified; the replacement has not happened yet and
    // can still fail.
    if (progress.finished) {
        progress.finished();
    }
    install_verified(key, found->signature, downloaded, settings_.bundle_path);
    ::unlink(path.c_str());
    std::lock_guard lock(mutex_);
    verified_.reset();
    installed_ = settings_.bundle_path;
}

std::string Updater::install_for_user(const std::string& home) {
    std::optional<Downloaded> verified;
    {
        std::lock_guard lock(mutex_);
        verified = verified_;
    }
    if (!verified) {
        throw Error("Скачанный файл обновления не найден");
    }
    auto key = parse_minisign_public_key(settings_.public_key);
    auto folder = home + "/.local/bin";
    auto target = folder + "/Lumora.AppImage";
    FileDescriptor downloaded;
    try {
        downloaded = open_own_regular_file(verified->path, max_update_bytes);
    } catch (const Error& e) {
        // The cause goes to the log, and the caller gets the same text as when no verified
        // download exists.
        log::lib()->warn("[updater] the downloaded update is unusable: {}", e.what());
        throw Error("Скачанный файл обновления не найден");
    }
    // Comes after the file has been opened, so an unusable download creates no folders in the
    // home.
    make_executable_folder(folder);
    // Checks the signature again on the copy, which covers a file changed since the first
    // verification. If this throws, verified_ is kept and the call can be repeated.
    install_verified(key, verified->signature, downloaded, target);
    ::unlink(verified->path.c_str());
    // The downloaded file is used up, so a second call throws until another download is verified.
    // installed_ stays as it was, because the running bundle was not replaced.
    std::lock_guard lock(mutex_);
    verified_.reset();
    return target;
}

std::optional<std::string> Updater::installed_bundle() const {
    std::lock_guard lock(mutex_);
    return installed_;
}

}  // namespace lumora
