/*
 * Keeps the identity's seed as base58 text in two places, the key ring and key.dat, so that either
 * can stand in for the other. Saving tries both and fails when neither took it; loading asks the
 * key ring first and turns to the file when that gives no usable seed. Both readers end in
 * identity_from_base58, which turns bad text into an empty result instead of an exception.
 */
#include "app/key_store.hpp"

#include <glib.h>

#include <memory>
#include <string_view>
#include <vector>

#include "app/data_paths.hpp"
#include "app/glib_handles.hpp"
#include "common/base58_text.hpp"
#include "common/file_system.hpp"
#include "common/log.hpp"
#include "common/secret.hpp"
#include "common/utf8_text.hpp"

namespace lumora {
namespace {

// A valid seed is 44 characters at most; anything far longer is not one.
constexpr std::size_t key_file_read_limit = 4096;

// Decoded bytes wiped on every path; nothing unless exactly one seed long.
std::optional<Identity> identity_from_base58(std::string_view text) {
    // Declared outside the try so that the bytes can still be wiped after decoding, also when
    // their length is wrong.
    std::vector<std::uint8_t> bytes;
    try {
        bytes = decode_base58_text(text);
    } catch (const Error&) {
        return std::nullopt;
    }
    std::optional<Identity> identity;
    if (bytes.size() == Identity::seed_size) {
        identity = Identity::from_seed(
            std::span<const std::uint8_t, Identity::seed_size>(bytes.data(), Identity::seed_size));
    }
    secure_wipe(bytes.data(), bytes.size());
    return identity;
}

// Returns a view into the caller's text. For " ab\n" first is 1 and last is 2, so two characters
// are kept; text of blanks alone gives an empty view.
std::string_view trim_white_space(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::optional<Identity> identity_from_key_ring(KeyRing& key_ring) {
    try {
        auto secret = key_ring.read(identity_key_service, identity_key_user);
        // A missing entry and a failing key ring both come back empty, which sends
        // load_stored_identity on to key.dat.
        if (!secret)
            return std::nullopt;
        return identity_from_base58(secret->str());
    } catch (const KeyRingError& error) {
        log::lib()->warn("identity: key ring unavailable: {}", error.what());
        return std::nullopt;
    }
}

std::optional<Identity> identity_from_key_file(const std::string& path) {
    if (!path_exists(path))
        return std::nullopt;
    std::vector<unsigned char> bytes;
    try {
        // Asks for one byte more than allowed, so that an overlong file shows itself by 4097 bytes
        // instead of passing as one cut to 4096.
        bytes = read_file_prefix(path, key_file_read_limit + 1);
    } catch (const Error& error) {
        log::lib()->warn("identity: cannot read {}: {}", path, error.what());
        return std::nullopt;
    }
    SecretString text(std::string(bytes.begin(), bytes.end()));
    // The text now has its own copy, so this buffer is wiped before any of the checks can return.
    secure_wipe(bytes.data(), bytes.size());
    if (text.str().size() > key_file_read_limit || !is_valid_utf8(text.str()))
        return std::nullopt;
    return identity_from_base58(trim_white_space(text.str()));
}

}  // namespace

void write_key_file(const std::string& path, const std::string& text) {
    // GLib writes a new file of that mode beside the old one, flushes it and
    // renames it over the old one (a symbolic link is replaced, not followed).
    GError* raw_error = nullptr;
    const bool written =
        g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                                 static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT |
                                                                    G_FILE_SET_CONTENTS_DURABLE),
                                 0600, &raw_error);
    if (!written) {
        // Takes ownership, so the GError is freed as the exception leaves the block.
        const GErrorPtr error(raw_error);
        throw Error(error ? error->message : "the file cannot be written");
    }
}

void save_identity_key(KeyRing& key_ring, const Environment& environment,
                       const Identity& identity) {
    SecretString text(identity.seed_base58());
    // Remembers the first outcome, since it decides whether a failing file write is fatal or just
    // logged.
    bool in_key_ring = true;
    try {
        key_ring.store(identity_key_service, identity_key_user, text.str());
    } catch (const KeyRingError& error) {
        log::lib()->warn("identity: key ring refused the key: {}", error.what());
        in_key_ring = false;
    }
    // Runs even when the key ring took the key, so key.dat is normally kept in step with it.
    try {
        write_key_file(key_file_path(environment), text.str());
    } catch (const Error& error) {
        if (!in_key_ring)
            throw Error(std::string("Cannot save key: ") + error.what());
        log::lib()->warn("identity: cannot write key.dat: {}", error.what());
    }
}

std::optional<Identity> load_stored_identity(KeyRing& key_ring, const Environment& environment) {
    if (auto identity = identity_from_key_ring(key_ring))
        return identity;
    return identity_from_key_file(key_file_path(environment));
}

}  // namespace lumora
