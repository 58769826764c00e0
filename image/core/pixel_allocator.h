#pragma once
// The allocator of surface pixels: large buffers come from the pixel arena,
// small ones from the ordinary heap.
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "image/core/pixel_arena.h"

namespace image {

template <class T>
struct PixelAllocator {
  using value_type = T;

  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) noexcept {}

  static bool Large(std::size_t n) { return n * sizeof(T) >= pixel_arena::kMinimumBytes; }

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    if (!Large(n)) return std::allocator<T>().allocate(n);
    return static_cast<T*>(pixel_arena::Allocate(n * sizeof(T)));
  }

  void deallocate(T* p, std::size_t n) noexcept {
    if (!Large(n)) return std::allocator<T>().deallocate(p, n);
    pixel_arena::Release(p);
  }

  // Default-initialises, where std::allocator would value-initialise: a
  // vector sized without a value leaves its pixels unset, and one sized with
  // a value is filled once, not cleared first.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const PixelAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace image
