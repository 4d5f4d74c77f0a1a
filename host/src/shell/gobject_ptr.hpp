/*
 * Ties GLib's manual memory rules to C++ scopes and hands work to the main loop. The smart
 * pointers take over a reference or allocation the caller already owns and add none, so a borrowed
 * pointer must be referenced before it is wrapped.
 */
#pragma once

#include <glib-object.h>

#include <memory>
#include <string>

namespace quillmoth::shell {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object != nullptr) g_object_unref(object);
    }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorDeleter {
    void operator()(GError* error) const {
        if (error != nullptr) g_error_free(error);
    }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct GBytesUnref {
    void operator()(GBytes* bytes) const {
        if (bytes != nullptr) g_bytes_unref(bytes);
    }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// Collects a GError through an out-parameter and owns it afterwards.
class ErrorSlot {
  public:
    // GLib expects an empty slot here, so use a fresh ErrorSlot for each call that can fail.
    GError** out() { return &error_; }
    ~ErrorSlot() {
        if (error_ != nullptr) g_error_free(error_);
    }
    ErrorSlot() = default;
    ErrorSlot(const ErrorSlot&) = delete;
    ErrorSlot& operator=(const ErrorSlot&) = delete;
    [[nodiscard]] explicit operator bool() const { return error_ != nullptr; }
    [[nodiscard]] std::string message() const { return error_ != nullptr ? error_->message : ""; }

  private:
    GError* error_ = nullptr;
};

// Runs `callback` on the main loop's thread; safe to call from any thread.
template <typename Callback>
void run_on_main_thread(Callback callback) {
    // GLib owns the boxed callback after release, and the last function deletes it once the source
    // is gone. A caller that already owns the default main context runs the callback before this
    // returns; otherwise it is queued.
    auto boxed = std::make_unique<Callback>(std::move(callback));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<Callback*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed.release(),
        [](gpointer data) { std::unique_ptr<Callback>(static_cast<Callback*>(data)); });
}

}  // namespace quillmoth::shell
