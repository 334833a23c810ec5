#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>
#include <string>
#include <utility>

// Owning handles for values of GLib and of the libraries built on it (GIO,
// libsecret, GTK, WebKitGTK, GStreamer's GLib side), shared by the key ring, the
// media engine and the shell: every reference, allocation, signal connection and
// id a call hands over is released by the handle that holds it.
namespace lumora {

template <typename T, auto release>
struct GRelease {
    void operator()(T* value) const { release(value); }
};

// One reference or allocation released by `release`: the unref or free function of
// its type, for instance `GOwned<WebKitUserScript, webkit_user_script_unref>`.
template <typename T, auto release>
using GOwned = std::unique_ptr<T, GRelease<T, release>>;

// One reference to a GObject (or to an instance of a type derived from it).
template <typename T>
using GObjectPtr = GOwned<T, g_object_unref>;

// Text that GLib allocated (g_strdup, g_build_filename, ...).
using GCharPtr = GOwned<gchar, g_free>;
using GErrorPtr = GOwned<GError, g_error_free>;
using GBytesPtr = GOwned<GBytes, g_bytes_unref>;
using GHashTablePtr = GOwned<GHashTable, g_hash_table_unref>;

// A list of owned objects.
struct GObjectListFree {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using GObjectListPtr = std::unique_ptr<GList, GObjectListFree>;

// Receives a GError from a call and takes ownership of it.
class GErrorSlot {
  public:
    GErrorSlot() = default;
    GErrorSlot(const GErrorSlot&) = delete;
    GErrorSlot& operator=(const GErrorSlot&) = delete;
    ~GErrorSlot() {
        if (error_ != nullptr)
            g_error_free(error_);
    }

    GError** out() { return &error_; }
    explicit operator bool() const { return error_ != nullptr; }
    std::string message() const { return error_ != nullptr ? error_->message : "unknown error"; }

  private:
    GError* error_ = nullptr;
};

// An id a call handed out (a bus-name watch, a main-loop source), given back with
// `release` when the handle goes; 0 holds none.
template <auto release>
class GOwnedId {
  public:
    GOwnedId() = default;
    explicit GOwnedId(guint id) : id_(id) {}
    GOwnedId(GOwnedId&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
    GOwnedId& operator=(GOwnedId&& other) noexcept {
        if (this != &other) {
            reset();
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    ~GOwnedId() { reset(); }

    explicit operator bool() const { return id_ != 0; }
    void reset() {
        if (id_ != 0)
            release(std::exchange(id_, 0));
    }

  private:
    guint id_ = 0;
};

// One signal handler connected to an instance, disconnected when the handle goes.
// It holds no reference: the instance must outlive it (declare its owner first).
class GSignalConnection {
  public:
    GSignalConnection() = default;
    GSignalConnection(gpointer instance, gulong handler) : instance_(instance), handler_(handler) {}
    GSignalConnection(GSignalConnection&& other) noexcept
        : instance_(std::exchange(other.instance_, nullptr)),
          handler_(std::exchange(other.handler_, 0)) {}
    GSignalConnection& operator=(GSignalConnection&& other) noexcept {
        if (this != &other) {
            reset();
            instance_ = std::exchange(other.instance_, nullptr);
            handler_ = std::exchange(other.handler_, 0);
        }
        return *this;
    }
    ~GSignalConnection() { reset(); }

    void reset() {
        if (handler_ != 0)
            g_signal_handler_disconnect(instance_, std::exchange(handler_, 0));
        instance_ = nullptr;
    }

  private:
    gpointer instance_ = nullptr;
    gulong handler_ = 0;
};

}  // namespace lumora
