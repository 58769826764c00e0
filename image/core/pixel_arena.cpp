#include "image/core/pixel_arena.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace image::pixel_arena {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{2} << 20;
constexpr std::size_t kAlignment = 64;

std::size_t RoundUp(std::size_t value, std::size_t step) { return (value + step - 1) / step * step; }

struct Block {
  char* base = nullptr;
  std::size_t size = 0;
  std::size_t used = 0;  // buffers are carved from the front, never reused singly
  std::size_t live = 0;  // buffers not yet released
  bool current = false;  // some thread carves its next buffers from it

  std::size_t Room() const { return size - used; }
};

// The heap of large buffers, shared by every thread that makes surfaces. Each
// thread carves from a block of its own: the buffers one thread makes and
// frees together (a photo's surfaces, say) then share blocks, and one that
// another thread keeps alive does not pin them.
class Arena {
 public:
  void* Allocate(std::size_t bytes, Block*& current) {
    const std::size_t size = RoundUp(bytes, kAlignment);
    const std::lock_guard lock(mutex_);
    if (current != nullptr && current->Room() >= size) return Carve(*current, size);
    // A block of its own, big enough; whichever of the two has more room left
    // takes the thread's next buffers.
    auto fresh = std::make_unique<Block>(NewBlock(RoundUp(size, kBlockBytes)));
    void* buffer = Carve(*fresh, size);
    Block* const made = fresh.get();
    blocks_.push_back(std::move(fresh));
    if (current == nullptr || made->Room() >= current->Room()) {
      if (current != nullptr) Retire(*current);
      current = made;
      made->current = true;
    }
    return buffer;
  }

  void Release(void* buffer) noexcept {
    const std::lock_guard lock(mutex_);
    auto* byte = static_cast<char*>(buffer);
    const auto it = std::find_if(blocks_.begin(), blocks_.end(), [byte](const std::unique_ptr<Block>& b) {
      return byte >= b->base && byte < b->base + b->size;
    });
    if (it == blocks_.end() || --(*it)->live > 0) return;
    if ((*it)->current) {
      (*it)->used = 0;  // kept for the thread's next buffers: its pages are in already
      ASAN_POISON_MEMORY_REGION((*it)->base, (*it)->size);
      return;
    }
    Free(it);
  }

  // A thread is done with its block: it goes when its last buffer does.
  void Leave(Block* current) noexcept {
    if (current == nullptr) return;
    const std::lock_guard lock(mutex_);
    Retire(*current);
  }

  std::size_t Reserved() {
    const std::lock_guard lock(mutex_);
    std::size_t total = 0;
    for (const auto& b : blocks_) total += b->size;
    return total;
  }

 private:
  // Blocks are mapped from the kernel and unmapped when freed. Taken from
  // malloc, 2 MiB aligned, they went to the heap once glibc had raised its
  // mapping threshold after the first large free; freed there, they stayed
  // resident, and the heap of a long batch grew by hundreds of megabytes.
  static Block NewBlock(std::size_t size) {
    // Over-mapped by a block, so that an aligned start lies within; the
    // ragged ends go back at once.
    const std::size_t span = size + kBlockBytes;
    void* const mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = RoundUp(start, kBlockBytes);
    if (aligned > start) munmap(mapped, aligned - start);
    if (start + span > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), start + span - aligned - size);
    auto* const base = reinterpret_cast<char*>(aligned);
#if defined(MADV_HUGEPAGE)
    madvise(base, size, MADV_HUGEPAGE);  // a hint: refused, the pages are simply small
#endif
    // Under AddressSanitizer only the buffers carved out are addressable.
    ASAN_POISON_MEMORY_REGION(base, size);
    return Block{base, size, 0, 0};
  }

  void Retire(Block& block) noexcept {
    block.current = false;
    if (block.live > 0) return;
    Free(std::find_if(blocks_.begin(), blocks_.end(),
                      [&block](const std::unique_ptr<Block>& b) { return b.get() == &block; }));
  }

  void Free(std::vector<std::unique_ptr<Block>>::iterator it) noexcept {
    // Pages mapped here later must not start out poisoned.
    ASAN_UNPOISON_MEMORY_REGION((*it)->base, (*it)->size);
    munmap((*it)->base, (*it)->size);
    blocks_.erase(it);
  }

  static void* Carve(Block& block, std::size_t size) {
    void* buffer = block.base + block.used;
    block.used += size;
    ++block.live;
    ASAN_UNPOISON_MEMORY_REGION(buffer, size);
    return buffer;
  }

  std::mutex mutex_;
  std::vector<std::unique_ptr<Block>> blocks_;
};

Arena& TheArena() {
  // Never destroyed: windows that live until static destruction still give
  // their surfaces back to it then.
  static Arena* const arena = new Arena;
  return *arena;
}

// The block the calling thread carves from, handed back when the thread ends.
struct ThreadBlock {
  Block* block = nullptr;
  ~ThreadBlock() { TheArena().Leave(block); }
};
thread_local ThreadBlock tThreadBlock;

}  // namespace

void* Allocate(std::size_t bytes) { return TheArena().Allocate(bytes, tThreadBlock.block); }
void Release(void* buffer) noexcept { TheArena().Release(buffer); }
std::size_t ReservedBytes() { return TheArena().Reserved(); }

}  // namespace image::pixel_arena
