/*
 * A move-only owner that unrefs its object on destruction, so a reference has one holder at a
 * time.
 */
#pragma once
// Owns one GObject reference.
#include <glib-object.h>

#include <utility>

namespace quorvane::shell {

template <class T>
class GObjectPtr {
  public:
    GObjectPtr() = default;
    // Adopts the caller's reference without adding one.
    explicit GObjectPtr(T* owned) : ptr_(owned) {}
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    GObjectPtr(GObjectPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept {
        // Swapping hands the old object to the source, whose destructor releases it;
        // self-assignment changes nothing.
        std::swap(ptr_, other.ptr_);
        return *this;
    }
    ~GObjectPtr() {
        if (ptr_ != nullptr)
            g_object_unref(ptr_);
    }
    T* get() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

  private:
    T* ptr_ = nullptr;
};

}  // namespace quorvane::shell
