/*
 * Checks the updater from start to finish against a local server. check reads the manifest,
 * download_and_install fetches the file, verifies it and puts it in place of the bundle, and
 * install_for_user moves an already verified download into a home folder. The order matters: an
 * install accepts only the version that check found, and install_for_user only a download that
 * passed verification. Refusals are Errors, often compared by their text, and the tests then look
 * at the disk to see that the old bundle is untouched.
 */
#include "shell/updater.hpp"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/error.hpp"
#include "devserver/dev_server.hpp"
#include "shell/update_manifest.hpp"
#include "support/minisign_test_key.hpp"
#include "support/temp_dir.hpp"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using testing::MinisignTestKey;
using testing::TempDir;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

unsigned mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 0777;
}

// Root writes into any folder; without these two capabilities on this thread its
// own folder's mode holds for it like for any user.
class FolderModesHold {
  public:
    FolderModesHold() {
        // An ordinary user is already bound by folder modes, so nothing is changed.
        if (::geteuid() != 0) {
            return;
        }
        // Version 3 describes 64 capabilities as two blocks of 32, hence the arrays of two. The
        // header's pid stays 0, which means the calling thread.
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        // Both capabilities are numbered below 32, so they sit in the first block. Only the
        // effective set is reduced: the permitted set still holds them, which lets the destructor
        // put them back.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        active_ = syscall(SYS_capset, &header_, reduced) == 0;
    }
    // Restores the saved sets only if they were changed; the object must end on the thread that
    // made it, because capabilities belong to a thread.
    ~FolderModesHold() {
        if (active_) {
            syscall(SYS_capset, &header_, saved_);
        }
    }
    // True when folder modes bind this thread, either by the change above or because it is not
    // root. A test that needs a read-only folder can assert it first, since for root with full
    // capabilities such a folder would refuse nothing.
    bool active() const { return active_ || ::geteuid() != 0; }

  private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

devserver::UpdateRelease release(const std::string& version, const std::string& file,
                                 const std::string& signature,
                                 const std::string& platform = "linux-x86_64") {
    devserver::UpdateRelease release;
    release.version = version;
    release.notes = "Fixes";
    release.pub_date = "2026-12-01T10:00:00Z";
    release.platform = platform;
    release.file = file;
    release.signature = signature;
    return release;
}

struct Progress {
    // The outer optional tells whether started was called, the inner one whether a length was
    // given.
    std::optional<std::optional<std::uint64_t>> started;
    std::size_t received = 0;
    int finished = 0;

    // The callbacks point back to this object, so it must outlive the download.
    UpdateProgress sink() {
        return {.started = [this](std::optional<std::uint64_t> length) { started = length; },
                .progress = [this](std::size_t chunk) { received += chunk; },
                .finished = [this] { ++finished; }};
    }
};

class UpdaterTest : public ::testing::Test {
  protected:
    const std::string old_bundle = "old bundle, version 2.24.0";
    // 300,026 bytes in all: the filler and 26 characters of text. The tests that alter or shorten
    // the file rely on its being longer than 100 bytes.
    const std::string new_bundle = std::string(300'000, 'n') + "new bundle, version 2.25.0";

    fs::path bundle_folder() const { return folder.path() / "bin"; }
    fs::path bundle() const { return bundle_folder() / "Lumora.AppImage"; }
    // A folder apart from the bundle's and not made by SetUp, so the updater has to create it.
    fs::path downloads() const { return folder.path() / "cache" / "updates"; }

    void SetUp() override {
        fs::create_directories(bundle_folder());
        write_text(bundle(), old_bundle);
    }

    Updater updater_with(const std::string& public_key) {
        return Updater({.manifest_endpoint = server.rest_base() + "/updates/latest.json",
                        .public_key = public_key,
                        .current_version = "2.24.0",
                        .bundle_path = bundle().string(),
                        .download_folder = downloads().string()});
    }

    void publish(const std::string& version, const std::string& file,
                 const std::string& signature) {
        server.publish_update(release(version, file, signature));
    }

    // The bundle is as it was and no downloaded file is left behind.
    void expect_nothing_replaced() {
        EXPECT_EQ(read_text(bundle()), old_bundle);
        // Exactly one entry, the bundle, so a leftover temporary file would show.
        EXPECT_EQ(std::distance(fs::directory_iterator(bundle_folder()), {}), 1);
        // The folder is absent when the refusal came before any download.
        if (fs::exists(downloads())) {
            EXPECT_TRUE(fs::is_empty(downloads()));
        }
    }

    TempDir folder;
    MinisignTestKey key;
    devserver::DevServer server;
};

// The parameter selects the signature's form: true for prehashed, false for plain.
class SignedUpdate : public UpdaterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SignedUpdate, IsDownloadedVerifiedAndReplacesTheBundle) {
    publish("2.25.0", new_bundle, key.sign(new_bundle, {.version = "2.25.0"}, GetParam()));
    auto updater = updater_with(key.public_key_base64());

    // Must come first: the install below takes its release from what this found.
    auto found = updater.check();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->version, "2.25.0");
    EXPECT_EQ(found->notes, "Fixes");
    EXPECT_EQ(found->pub_date, "2026-12-01T10:00:00Z");

    Progress progress;
    updater.download_and_install("2.25.0", progress.sink());
    EXPECT_EQ(read_text(bundle()), new_bundle);
    // The bundle is a program, so it must be executable, while the download folder is closed to
    // other users.
    EXPECT_EQ(mode_of(bundle()), 0755u);
    EXPECT_EQ(mode_of(downloads()), 0700u);
    EXPECT_EQ(progress.started, std::optional<std::uint64_t>(new_bundle.size()));
    EXPECT_EQ(progress.received, new_bundle.size());
    EXPECT_EQ(progress.finished, 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(bundle_folder()), {}), 1);  // no temporary
    // Names the bundle once it has been replaced; after a failed replacement it is empty.
    EXPECT_EQ(updater.installed_bundle(), bundle().string());
}

INSTANTIATE_TEST_SUITE_P(PlainAndPrehashed, SignedUpdate, ::testing::Bool());

struct VersionCase {
    std::string offered;
    bool found;
};

class OfferedVersion : public UpdaterTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(OfferedVersion, IsAnUpdateOnlyWhenNewer) {
    publish(GetParam().offered, new_bundle, key.sign(new_bundle, {.version = GetParam().offered}));
    auto found = updater_with(key.public_key_base64()).check();
    EXPECT_EQ(found.has_value(), GetParam().found);
}

// Numbers are compared as numbers, part by part: 2.24.10 is above 2.24.0, while 1.100.0 is below
// because the major number decides first. A pre-release such as 2.24.0-rc.1 comes before its
// release, build metadata such as +build.7 does not count, and 2.24.1-beta is still above 2.24.0.
INSTANTIATE_TEST_SUITE_P(
    Versions, OfferedVersion,
    ::testing::Values(VersionCase{"2.24.0", false}, VersionCase{"2.23.99", false},
                      VersionCase{"1.100.0", false}, VersionCase{"2.24.0-rc.1", false},
                      VersionCase{"2.24.0+build.7", false}, VersionCase{"2.24.1-beta", true},
                      VersionCase{"2.24.10", true}, VersionCase{"3.0.0", true}));

TEST_F(UpdaterTest, WithoutABundleTheCheckFindsNothing) {
    publish("3.0.0", new_bundle, key.sign(new_bundle, {.version = "3.0.0"}));
    Updater updater({.manifest_endpoint = server.rest_base() + "/updates/latest.json",
                     .public_key = key.public_key_base64(),
                     .current_version = "2.24.0",
                     .bundle_path = "",
                     .download_folder = downloads().string()});
    EXPECT_FALSE(updater.check());
    EXPECT_TRUE(server.journal().empty());  // not even asked
}

class RefusedUpdate : public UpdaterTest {
  protected:
    // Runs a whole refused installation of 2.25.0. The caller publishes first, and check must
    // still succeed, because a bad signature only shows at install time; the error, the disk and
    // the progress are examined afterwards.
    void expect_refused(const std::string& error) {
        auto updater = updater_with(key.public_key_base64());
        ASSERT_TRUE(updater.check());
        Progress progress;
        try {
            updater.download_and_install("2.25.0", progress.sink());
            FAIL() << "installed";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), error);
        }
        expect_nothing_replaced();
        // The finished callback must not run for a refused file, even one that was fetched whole.
        EXPECT_EQ(progress.finished, 0);
        // Nothing verified is kept for an installation elsewhere either.
        TempDir home;
        EXPECT_THROW(updater.install_for_user(home.path().string()), Error);
        EXPECT_FALSE(fs::exists(home.path() / ".local"));
    }
};

TEST_F(RefusedUpdate, AFileChangedAfterSigning) {
    auto signature = key.sign(new_bundle, {.version = "2.25.0"});
    auto changed = new_bundle;
    changed[10] = 'X';
    publish("2.25.0", changed, signature);
    expect_refused("The update's signature does not match the file");
}

TEST_F(RefusedUpdate, AFileSignedInThePlainFormThenChanged) {
    auto signature = key.sign(new_bundle, {.version = "2.25.0"}, false);
    publish("2.25.0", new_bundle + "!", signature);
    expect_refused("The update's signature does not match the file");
}

TEST_F(RefusedUpdate, ATruncatedFile) {
    publish("2.25.0", new_bundle.substr(0, new_bundle.size() - 100),
            key.sign(new_bundle, {.version = "2.25.0"}));
    expect_refused("The update's signature does not match the file");
}

TEST_F(RefusedUpdate, AFileSignedByAnotherKey) {
    MinisignTestKey other;
    // The signature is genuine but from a key the updater was not given; the error says so instead
    // of blaming the file.
    publish("2.25.0", new_bundle, other.sign(new_bundle, {.version = "2.25.0"}));
    expect_refused("The update is signed by another key");
}

TEST_F(RefusedUpdate, ASignatureWhoseTrustedCommentWasEdited) {
    // The published signature is base64 around the minisign text, so it is decoded, edited and
    // encoded again.
    auto signature = base64_decode(key.sign(new_bundle, {.version = "2.25.0"})).value();
    std::string text(signature.begin(), signature.end());
    // Replaces 20 characters with 20 others. The file's own signature still holds, so only the one
    // covering the trusted comment can fail.
    text.replace(text.find("timestamp:1700000000"), 20, "timestamp:1900000000");
    publish("2.25.0", new_bundle,
            base64_encode({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
    expect_refused("The update signature's trusted comment is forged");
}

// The manifest is the host's word, the trusted comment the signer's: a genuine
// signature over another file or another (older) build is refused before the
// file is fetched.
struct SignedClaimCase {
    std::string name;
    std::string trusted_comment;
    std::string error;
};

class MisnamedSignedBuild : public RefusedUpdate,
                            public ::testing::WithParamInterface<SignedClaimCase> {};

TEST_P(MisnamedSignedBuild, IsNeverFetchedOrInstalled) {
    // The signature itself is genuine, over the very file published; only the claims in its
    // trusted comment are wrong, missing or doubled.
    publish("2.25.0", new_bundle, key.sign_with_comment(new_bundle, GetParam().trusted_comment));
    // From here the journal holds only the requests of this installation.
    server.clear_journal();
    expect_refused(GetParam().error);
    for (const auto& request : server.journal())
        EXPECT_EQ(request.target.find("/updates/files/"), std::string::npos) << request.target;
}

// VersionTwice names the offered version first, so a reader that simply took the first version
// field would let it through.
INSTANTIATE_TEST_SUITE_P(
    Claims, MisnamedSignedBuild,
    ::testing::Values(
        SignedClaimCase{"OlderBuild", "timestamp:1\tfile:Lumora.AppImage\tversion:2.20.0",
                        "The update file is signed as version 2.20.0, not the offered 2.25.0"},
        SignedClaimCase{"RunningBuild", "file:Lumora.AppImage\tversion:2.24.0",
                        "The update file is signed as version 2.24.0, not the offered 2.25.0"},
        SignedClaimCase{"OtherFile", "version:2.25.0\tfile:Lumora-debug.AppImage",
                        "The update signature is for the file Lumora-debug.AppImage, not "
                        "Lumora.AppImage"},
        SignedClaimCase{"NoFields", "timestamp:1700000000",
                        "The update signature does not name the file and version it signed"},
        SignedClaimCase{"VersionTwice", "file:Lumora.AppImage\tversion:2.25.0\tversion:2.20.0",
                        "The update signature names its version twice"}),
    [](const auto& info) { return info.param.name; });

TEST_F(UpdaterTest, ADownloadPastItsDeadlineFails) {
    publish("2.25.0", new_bundle, key.sign(new_bundle, {.version = "2.25.0"}));
    // The server stalls on the next request for the file, so the transfer does not end by itself
    // within the deadline.
    server.script_next("GET", "/updates/files/Lumora.AppImage",
                       {.status = 200,
                        .body = new_bundle,
                        .content_type = "application/octet-stream",
                        .delay = {},
                        .stall = true,
                        .close_mid_answer = false});
    Updater updater({.manifest_endpoint = server.rest_base() + "/updates/latest.json",
                     .public_key = key.public_key_base64(),
                     .current_version = "2.24.0",
                     .bundle_path = bundle().string(),
                     .download_folder = downloads().string(),
                     .download_deadline = std::chrono::seconds(1)});
    ASSERT_TRUE(updater.check());
    const auto start = std::chrono::steady_clock::now();
    try {
        updater.download_and_install("2.25.0", {});
        FAIL() << "installed";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "The update was not fetched within 1 s");
    }
    // Well before the minute of silence after which a stalled transfer ends anyway.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    expect_nothing_replaced();
}

TEST_F(UpdaterTest, AVersionTheCheckDidNotFindIsNotInstalled) {
    publish("2.25.0", new_bundle, key.sign(new_bundle, {.version = "2.25.0"}));
    auto updater = updater_with(key.public_key_base64());
    ASSERT_TRUE(updater.check());
    // 9.9.9 was never offered; the updater must refuse it rather than install the 2.25.0 it found.
    EXPECT_THROW(updater.download_and_install("9.9.9", {}), Error);
    expect_nothing_replaced();
}

TEST_F(UpdaterTest, AManifestOverTheSizeCapIsRefused) {
    // Spaces after the closing brace leave the JSON valid, so the size alone is the reason to
    // refuse: 34 bytes of JSON on top of the cap.
    auto padding = std::string(max_manifest_bytes, ' ');
    server.script_next("GET", "/updates/latest.json",
                       {.status = 200,
                        .body = R"({"version":"3.0.0","platforms":{}})" + padding,
                        .content_type = "application/json",
                        .delay = {},
                        .stall = false,
                        .close_mid_answer = false});
    auto updater = updater_with(key.public_key_base64());
    try {
        updater.check();
        FAIL() << "read";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "The update file is too large");
    }
}

TEST_F(UpdaterTest, AManifestWithoutThisPlatformIsAFailedCheck) {
    // An offer for another platform alone is an error, not an answer of no update.
    server.publish_update(
        release("3.0.0", new_bundle, key.sign(new_bundle, {.version = "3.0.0"}), "windows-x86_64"));
    EXPECT_THROW(updater_with(key.public_key_base64()).check(), Error);
}

TEST_F(UpdaterTest, AReadOnlyFolderFailsThenTheVerifiedFileGoesToTheUsersBin) {
    publish("2.25.0", new_bundle, key.sign(new_bundle, {.version = "2.25.0"}));
    auto updater = updater_with(key.public_key_base64());
    ASSERT_TRUE(updater.check());
    // Without write permission on its folder the bundle cannot be replaced, while the download
    // folder stays writable.
    fs::permissions(bundle_folder(), fs::perms(0555));
    {
        FolderModesHold modes;
        ASSERT_TRUE(modes.active());
        try {
            // The download is verified before the replacement fails, so it is kept for
            // install_for_user.
            updater.download_and_install("2.25.0", {});
            FAIL() << "replaced a bundle in a read-only folder";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("Permission denied"), std::string::npos)
                << e.what();
        }
    }
    // Given back so that the temporary folder can be removed with its contents.
    fs::permissions(bundle_folder(), fs::perms(0755));
    EXPECT_EQ(read_text(bundle()), old_bundle);
    EXPECT_FALSE(updater.installed_bundle());

    TempDir home;
    // Takes the file kept by the failed install and makes .local/bin itself, as the home starts
    // empty.
    auto installed = updater.install_for_user(home.path().string());
    EXPECT_EQ(installed, (home.path() / ".local/bin/Lumora.AppImage").string());
    EXPECT_EQ(read_text(installed), new_bundle);
    EXPECT_EQ(mode_of(installed), 0755u);
    EXPECT_TRUE(fs::is_empty(downloads()));  // the download was moved, not copied
    // Only once: the file is gone from the updater's folder.
    EXPECT_THROW(updater.install_for_user(home.path().string()), Error);
}

TEST_F(UpdaterTest, ADownloadSwappedForALinkIsNotInstalled) {
    publish("2.25.0", new_bundle, key.sign(new_bundle, {.version = "2.25.0"}));
    auto updater = updater_with(key.public_key_base64());
    ASSERT_TRUE(updater.check());
    // The same failing replacement as in the test above, used here only to leave a verified
    // download behind.
    fs::permissions(bundle_folder(), fs::perms(0555));
    {
        FolderModesHold modes;
        EXPECT_THROW(updater.download_and_install("2.25.0", {}), Error);
    }
    fs::permissions(bundle_folder(), fs::perms(0755));
    auto download = downloads() / "Lumora-2.25.0.AppImage";
    ASSERT_TRUE(fs::exists(download));
    auto planted = folder.path() / "planted";
    // The link's target has the very bytes that were signed, so it is the link itself that must be
    // refused, not its content.
    write_text(planted, new_bundle);
    fs::remove(download);
    fs::create_symlink(planted, download);

    TempDir home;
    try {
        updater.install_for_user(home.path().string());
        FAIL() << "installed through a link";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Скачанный файл обновления не найден");
    }
    EXPECT_FALSE(fs::exists(home.path() / ".local/bin/Lumora.AppImage"));
}

TEST_F(UpdaterTest, ABundlePlantedInTheTemporaryFolderIsNeverInstalled) {
    auto planted =
        fs::temp_directory_path() / ("planted-" + std::to_string(::getpid()) + ".AppImage");
    write_text(planted, new_bundle);
    // Neither check nor download_and_install is called, so this updater has verified nothing and
    // has nothing to install.
    auto updater = updater_with(key.public_key_base64());
    TempDir home;
    try {
        updater.install_for_user(home.path().string());
        FAIL() << "installed something";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Скачанный файл обновления не найден");
    }
    EXPECT_FALSE(fs::exists(home.path() / ".local"));
    EXPECT_EQ(read_text(planted), new_bundle);  // and nothing else is removed
    // Lies outside any TempDir, so it has to be removed by hand.
    fs::remove(planted);
}

TEST(UpdaterKey, AMalformedConfiguredKeyRefusesTheInstallation) {
    TempDir folder;
    MinisignTestKey key;
    devserver::DevServer server;
    std::string file = "bundle";
    server.publish_update(release("3.0.0", file, key.sign(file, {.version = "3.0.0"})));
    write_text(folder.path() / "Lumora.AppImage", "old");
    Updater updater({.manifest_endpoint = server.rest_base() + "/updates/latest.json",
                     .public_key = "",
                     .current_version = "2.24.0",
                     .bundle_path = (folder.path() / "Lumora.AppImage").string(),
                     .download_folder = (folder.path() / "dl").string()});
    // Finding a release needs no usable key; installs_updates tells the caller beforehand that
    // installing will be refused.
    ASSERT_TRUE(updater.check());
    EXPECT_FALSE(updater.installs_updates());
    try {
        updater.download_and_install("3.0.0", {});
        FAIL() << "installed with no key";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), no_update_key_text);
    }
    EXPECT_FALSE(fs::exists(folder.path() / "dl"));  // nothing was even downloaded
    EXPECT_EQ(read_text(folder.path() / "Lumora.AppImage"), "old");
}

}  // namespace
}  // namespace lumora
