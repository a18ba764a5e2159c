// Small RAII helpers for using the GTK C API from C++.
//
//  - GRef<T>: owns one reference of a GObject (g_object_unref on release).
//  - GCharPtr: owns a g_malloc'ed string (g_free on release).
//  - connect<Sig>(instance, signal, callable): connects a C++ callable to a
//    signal. Sig is the signal's C handler signature without the trailing
//    user-data pointer, e.g. connect<void(GtkButton*)>(b, "clicked", ...).
//    The callable is owned by the closure and freed when it is disconnected
//    or the instance is finalized.
//  - Connection: a handler id that disconnects in its destructor; it must not
//    outlive the instance (the instance's owner keeps both).
#pragma once

#include <glib-object.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace dayleaf {

template <typename T>
class GRef {
  public:
    GRef() = default;
    // Takes over a reference the caller owns.
    explicit GRef(T* owned) : ptr_(owned) {}
    static GRef ref(T* borrowed) {
        if (borrowed) {
            g_object_ref(borrowed);
        }
        return GRef(borrowed);
    }
    // Takes a reference, sinking a floating one (a widget nobody owns yet).
    static GRef ref_sink(T* borrowed) {
        if (borrowed) {
            g_object_ref_sink(borrowed);
        }
        return GRef(borrowed);
    }
    GRef(const GRef& o) : ptr_(o.ptr_) {
        if (ptr_) {
            g_object_ref(ptr_);
        }
    }
    GRef(GRef&& o) noexcept : ptr_(std::exchange(o.ptr_, nullptr)) {}
    GRef& operator=(GRef o) noexcept {
        std::swap(ptr_, o.ptr_);
        return *this;
    }
    ~GRef() {
        if (ptr_) {
            g_object_unref(ptr_);
        }
    }
    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    T* release() { return std::exchange(ptr_, nullptr); }

  private:
    T* ptr_ = nullptr;
};

struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

// The string a GCharPtr holds, or "" for none.
inline std::string to_string(const GCharPtr& p) {
    return p ? std::string(p.get()) : std::string();
}

namespace detail {
template <typename Sig>
struct SignalThunk;
template <typename R, typename... A>
struct SignalThunk<R(A...)> {
    using Fn = std::function<R(A...)>;
    static R call(A... args, gpointer data) { return (*static_cast<Fn*>(data))(args...); }
    static void destroy(gpointer data, GClosure*) { delete static_cast<Fn*>(data); }
};
}  // namespace detail

template <typename Sig, typename F>
gulong connect(gpointer instance, const char* signal, F&& callable, bool after = false) {
    using Thunk = detail::SignalThunk<Sig>;
    auto* fn = new typename Thunk::Fn(std::forward<F>(callable));
    return g_signal_connect_data(instance, signal, G_CALLBACK(&Thunk::call), fn, &Thunk::destroy,
                                 after ? G_CONNECT_AFTER : GConnectFlags(0));
}

class Connection {
  public:
    Connection() = default;
    Connection(gpointer instance, gulong id) : instance_(instance), id_(id) {}
    Connection(Connection&& o) noexcept
        : instance_(std::exchange(o.instance_, nullptr)), id_(std::exchange(o.id_, 0)) {}
    Connection& operator=(Connection&& o) noexcept {
        if (this != &o) {
            disconnect();
            instance_ = std::exchange(o.instance_, nullptr);
            id_ = std::exchange(o.id_, 0);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { disconnect(); }

    void block() const {
        if (id_) {
            g_signal_handler_block(instance_, id_);
        }
    }
    void unblock() const {
        if (id_) {
            g_signal_handler_unblock(instance_, id_);
        }
    }
    void disconnect() {
        if (id_ && g_signal_handler_is_connected(instance_, id_)) {
            g_signal_handler_disconnect(instance_, id_);
        }
        id_ = 0;
        instance_ = nullptr;
    }
    gulong id() const { return id_; }

  private:
    gpointer instance_ = nullptr;
    gulong id_ = 0;
};

// Blocks a connection for the lifetime of the guard.
class BlockGuard {
  public:
    explicit BlockGuard(const Connection& c) : c_(c) { c_.block(); }
    ~BlockGuard() { c_.unblock(); }
    BlockGuard(const BlockGuard&) = delete;
    BlockGuard& operator=(const BlockGuard&) = delete;

  private:
    const Connection& c_;
};

}  // namespace dayleaf
