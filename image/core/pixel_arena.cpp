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

struct Block;

// A thread's blocks: the one it carves from and its spares, all of whose
// buffers are released. Touched only under the arena's lock.
struct ThreadBlocks {
  Block* current = nullptr;
  std::vector<Block*> spares;
};

struct Block {
  char* base = nullptr;
  std::size_t size = 0;
  std::size_t used = 0;           // buffers are carved from the front, never reused singly
  std::size_t live = 0;           // buffers not yet released
  bool current = false;           // its thread carves its next buffers from it
  ThreadBlocks* owner = nullptr;  // the thread it was carved for, while that thread runs

  std::size_t Room() const { return size - used; }
};

// The heap of large buffers, shared by every thread that makes surfaces. Each
// thread carves from a block of its own: the buffers one thread makes and
// frees together (a photo's surfaces, say) then share blocks, and one that
// another thread keeps alive does not pin them.
class Arena {
 public:
  void* Allocate(std::size_t bytes, ThreadBlocks& mine) {
    const std::size_t size = RoundUp(bytes, kAlignment);
    const std::lock_guard lock(mutex_);
    Block* const current = mine.current;
    if (current != nullptr && current->Room() >= size) return Carve(*current, size);
    // A block of its own, big enough: the smallest spare that is, or a new
    // one; whichever of it and the current block has more room left takes
    // the thread's next buffers.
    Block& made = SpareOrNew(RoundUp(size, kBlockBytes), mine);
    void* buffer = Carve(made, size);
    if (current == nullptr || made.Room() >= current->Room()) {
      if (current != nullptr) Retire(*current);
      mine.current = &made;
      made.current = true;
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
      Empty(**it);  // kept for the thread's next buffers: its pages are in already
      return;
    }
    KeepOrFree(**it);
  }

  // A thread ends: its spares go, and its other blocks when their last
  // buffer does.
  void Leave(ThreadBlocks& mine) noexcept {
    const std::lock_guard lock(mutex_);
    for (Block* spare : mine.spares) Free(Find(*spare));
    mine.spares.clear();
    for (const auto& b : blocks_) {
      if (b->owner == &mine) b->owner = nullptr;
    }
    if (mine.current != nullptr) Retire(*mine.current);
    mine.current = nullptr;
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

  Block& SpareOrNew(std::size_t size, ThreadBlocks& mine) {
    const auto fits = [size](const Block* b) { return b->size >= size; };
    auto best = mine.spares.end();
    for (auto it = mine.spares.begin(); it != mine.spares.end(); ++it) {
      if (fits(*it) && (best == mine.spares.end() || (*it)->size < (*best)->size)) best = it;
    }
    if (best != mine.spares.end()) {
      Block& spare = **best;
      mine.spares.erase(best);
      return spare;
    }
    // None is large enough: nor will they be for the larger photo that asks,
    // nor likely for the next.
    for (Block* spare : mine.spares) Free(Find(*spare));
    mine.spares.clear();
    auto fresh = std::make_unique<Block>(NewBlock(size));
    fresh->owner = &mine;
    blocks_.push_back(std::move(fresh));
    return *blocks_.back();
  }

  void Retire(Block& block) noexcept {
    block.current = false;
    if (block.live == 0) KeepOrFree(block);
  }

  static void Empty(Block& block) noexcept {
    block.used = 0;
    ASAN_POISON_MEMORY_REGION(block.base, block.size);
  }

  // A block with no buffers left: a spare of its thread, which gives up its
  // smallest spare when it has too many, or back to the kernel.
  void KeepOrFree(Block& block) noexcept {
    ThreadBlocks* const owner = block.owner;
    if (owner == nullptr) {
      Free(Find(block));
      return;
    }
    Empty(block);
    // Room is made before the block joins, so that nothing here allocates
    // once the list holds its most.
    if (owner->spares.size() >= kSpareBlocks) {
      const auto smallest = std::min_element(owner->spares.begin(), owner->spares.end(),
                                             [](const Block* a, const Block* b) { return a->size < b->size; });
      if ((*smallest)->size >= block.size) {
        Free(Find(block));
        return;
      }
      Free(Find(**smallest));
      owner->spares.erase(smallest);
    }
    owner->spares.push_back(&block);
  }

  std::vector<std::unique_ptr<Block>>::iterator Find(const Block& block) {
    return std::find_if(blocks_.begin(), blocks_.end(),
                        [&block](const std::unique_ptr<Block>& b) { return b.get() == &block; });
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

// The calling thread's blocks, handed back when the thread ends.
struct ThreadRecord {
  ThreadBlocks blocks;
  ThreadRecord() { blocks.spares.reserve(kSpareBlocks); }
  ~ThreadRecord() { TheArena().Leave(blocks); }
};
thread_local ThreadRecord tThread;

}  // namespace

void* Allocate(std::size_t bytes) { return TheArena().Allocate(bytes, tThread.blocks); }
void Release(void* buffer) noexcept { TheArena().Release(buffer); }
std::size_t ReservedBytes() { return TheArena().Reserved(); }

}  // namespace image::pixel_arena
