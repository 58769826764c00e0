#pragma once
// Where the pixels of large surfaces live. A fresh page costs a fault on first
// touch, and on virtual machines that fault is dear: a decoded photo alone is
// some two hundred pages. Large buffers are therefore carved one after another
// out of 2 MiB blocks that the kernel is asked to back with huge pages, a few
// faults per block, and packed so that little of a block goes unused. Each
// thread packs into blocks of its own. A block whose buffers are all released
// stays with its thread as a spare, its pages in, for the thread's next
// buffers: a batch that makes the same few surfaces for photo after photo
// faults their pages in once. A thread keeps a few spares, and gives them up
// when a larger photo needs a block none of them can hold; more, and the
// blocks of a thread that ends, go back to the kernel.
#include <cstddef>

namespace image::pixel_arena {

// Buffers smaller than this come from the ordinary heap.
inline constexpr std::size_t kMinimumBytes = std::size_t{64} << 10;
// The spare blocks a thread keeps: the surfaces of one photo (the photo, the
// modified photo, a result) and one more.
inline constexpr std::size_t kSpareBlocks = 4;

// 64-byte aligned storage for `bytes` (at least kMinimumBytes); throws
// std::bad_alloc. Safe from any thread.
void* Allocate(std::size_t bytes);
// Gives back what Allocate returned.
void Release(void* buffer) noexcept;

// The bytes held in blocks now, for tests and measurements.
std::size_t ReservedBytes();

}  // namespace image::pixel_arena
