#include "image/core/pixel_arena.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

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
  static Block NewBlock(std::size_t size) {
    void* base = std::aligned_alloc(kBlockBytes, size);
    if (base == nullptr) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(base, size, MADV_HUGEPAGE);  // a hint: refused, the pages are simply small
#endif
    return Block{static_cast<char*>(base), size, 0, 0};
  }

  void Retire(Block& block) noexcept {
    block.current = false;
    if (block.live > 0) return;
    Free(std::find_if(blocks_.begin(), blocks_.end(),
                      [&block](const std::unique_ptr<Block>& b) { return b.get() == &block; }));
  }

  void Free(std::vector<std::unique_ptr<Block>>::iterator it) noexcept {
    std::free((*it)->base);
    blocks_.erase(it);
  }

  static void* Carve(Block& block, std::size_t size) {
    void* buffer = block.base + block.used;
    block.used += size;
    ++block.live;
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
