#pragma once
// The allocator of surface pixels: the ordinary heap, 64-byte aligned, with
// elements default-initialised.
#include <cstddef>
#include <new>
#include <utility>

namespace image {

template <class T>
struct PixelAllocator {
  using value_type = T;
  static constexpr std::align_val_t kAlignment{64};

  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(::operator new(n * sizeof(T), kAlignment));
  }
  void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, kAlignment); }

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
