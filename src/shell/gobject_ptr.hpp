#pragma once

#include <glib-object.h>

#include <memory>

#include "app/glib_handles.hpp"

namespace lumora {

// Owns one reference to a GObject.
template <typename T>
using GObjectPtr = glib::GObjectPtr<T>;

// Owns memory that GLib allocated (g_strdup, g_build_filename, ...).
using GCharPtr = glib::GTextPtr;

struct GErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};

using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct GBytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

// Owns one reference to a GBytes.
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

}  // namespace lumora
