#pragma once
// Where the pixels of large surfaces live. A fresh page costs a fault on first
// touch, and on virtual machines that fault is dear: a decoded photo alone is
// some two hundred pages. Large buffers are therefore carved one after another
// out of 2 MiB blocks that the kernel is asked to back with huge pages, a few
// faults per block, and packed so that little of a block goes unused. Each
// thread packs into blocks of its own, and a block goes back to the kernel
// when the last buffer in it is released, but for the one the thread carves
// from, which keeps its pages for the thread's next buffers.
#include <cstddef>

namespace image::pixel_arena {

// Buffers smaller than this come from the ordinary heap.
inline constexpr std::size_t kMinimumBytes = std::size_t{64} << 10;

// 64-byte aligned storage for `bytes` (at least kMinimumBytes); throws
// std::bad_alloc. Safe from any thread.
void* Allocate(std::size_t bytes);
// Gives back what Allocate returned.
void Release(void* buffer) noexcept;

// The bytes held in blocks now, for tests and measurements.
std::size_t ReservedBytes();

}  // namespace image::pixel_arena
