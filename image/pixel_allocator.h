#pragma once
// Storage for large pixel buffers. A fresh page costs a fault on first touch,
// and on virtual machines that fault is expensive: the five slideshow
// pictures alone are two thousand pages. Buffers of a megabyte or more are
// therefore aligned to 2 MiB and offered to the kernel as huge pages, which
// are faulted in a few at a time. Smaller buffers use the ordinary heap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace image {

template <class T>
struct PixelAllocator {
  using value_type = T;

  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) noexcept {}

  static constexpr std::size_t kHugePage = std::size_t{2} << 20;
  static constexpr std::size_t kLarge = std::size_t{1} << 20;

  static constexpr std::size_t kMedium = std::size_t{256} << 10;

  // Medium buffers (a window's pictures) get their pages in one call instead
  // of one fault each; huge pages would waste most of a 2 MiB page on them.
  static void Prefault(void* p, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const auto page = std::uintptr_t{4096};
    const auto begin = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);  // a hint too
#else
    (void)p;
    (void)bytes;
#endif
  }

  static bool Large(std::size_t n) { return n * sizeof(T) >= kLarge; }
  static std::size_t Rounded(std::size_t n) { return (n * sizeof(T) + kHugePage - 1) / kHugePage * kHugePage; }

  T* allocate(std::size_t n) {
    if (!Large(n)) {
      T* p = std::allocator<T>().allocate(n);
      if (n * sizeof(T) >= kMedium) Prefault(p, n * sizeof(T));
      return p;
    }
    void* p = std::aligned_alloc(kHugePage, Rounded(n));
    if (p == nullptr) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(p, Rounded(n), MADV_HUGEPAGE);  // a hint: refused, the pages are simply small
#endif
    return static_cast<T*>(p);
  }

  void deallocate(T* p, std::size_t n) noexcept {
    if (!Large(n)) return std::allocator<T>().deallocate(p, n);
    std::free(p);
  }

  template <class U>
  bool operator==(const PixelAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace image
