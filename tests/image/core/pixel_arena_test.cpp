#include "image/core/pixel_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "image/core/surface.h"

namespace image {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

struct Buffer {
  std::uint32_t* data;
  std::size_t bytes;
  std::uint32_t tag;
};

Buffer Make(std::size_t bytes, std::uint32_t tag) {
  auto* data = static_cast<std::uint32_t*>(pixel_arena::Allocate(bytes));
  for (std::size_t i = 0; i < bytes / 4; ++i) data[i] = tag ^ static_cast<std::uint32_t>(i);
  return {data, bytes, tag};
}

// The first word that is not what Make wrote, or -1.
std::ptrdiff_t FirstDamaged(const Buffer& b) {
  for (std::size_t i = 0; i < b.bytes / 4; ++i) {
    if (b.data[i] != (b.tag ^ static_cast<std::uint32_t>(i))) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

TEST(PixelArena, BuffersAreAlignedAndNeverOverlap) {
  // Sizes around the block size and of the program's own surfaces: a photo,
  // a box, the slideshow samples.
  const std::vector<std::size_t> sizes{pixel_arena::kMinimumBytes,
                                       371 * 468 * 4,
                                       375 * 472 * 4,
                                       2 * kMiB - 4,
                                       2 * kMiB,
                                       2 * kMiB + 4,
                                       975 * 1200 * 4,
                                       217 * 240 * 4,
                                       662 * 772 * 4,
                                       354 * 423 * 4,
                                       65540};
  std::vector<Buffer> buffers;
  std::uint32_t tag = 0x5A000000;
  for (const std::size_t bytes : sizes) buffers.push_back(Make(bytes, ++tag));
  for (const Buffer& b : buffers) {
    SCOPED_TRACE(::testing::Message() << b.bytes << " bytes");
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.data) % 64, 0u);
    EXPECT_EQ(FirstDamaged(b), -1);
  }
  for (const Buffer& b : buffers) pixel_arena::Release(b.data);
}

TEST(PixelArena, PacksBuffersAndGivesBlocksBack) {
  const std::size_t before = pixel_arena::ReservedBytes();
  std::vector<Buffer> buffers;
  const std::size_t box = 375 * 472 * 4;  // under a third of a block
  for (std::uint32_t i = 0; i < 12; ++i) buffers.push_back(Make(box, i << 24));
  // Twelve boxes fill four blocks and part of a fifth, where a block each
  // would take twelve.
  EXPECT_LE(pixel_arena::ReservedBytes() - before, 6 * 2 * kMiB);
  for (const Buffer& b : buffers) EXPECT_EQ(FirstDamaged(b), -1);
  for (const Buffer& b : buffers) pixel_arena::Release(b.data);
  // Only the block that takes the next buffers and the thread's spares stay.
  EXPECT_LE(pixel_arena::ReservedBytes(), before + (1 + pixel_arena::kSpareBlocks) * 2 * kMiB);
}

TEST(PixelArena, SparesServeTheNextPhotoAndLeaveWithTheirThread) {
  // Worker threads of a batch: the same three surfaces for photo after
  // photo, the second photo larger than the first, the third smaller.
  const std::size_t before = pixel_arena::ReservedBytes();
  std::vector<void*> firstRound;
  std::size_t reservedAfterLarger = 0;
  bool sameBuffers = true;
  std::thread worker([&] {
    for (const std::size_t bytes : {5 * kMiB, 9 * kMiB, 9 * kMiB, 3 * kMiB}) {
      std::vector<void*> round;
      for (int i = 0; i < 3; ++i) round.push_back(pixel_arena::Allocate(bytes));
      std::sort(round.begin(), round.end());
      if (bytes == 9 * kMiB && !firstRound.empty()) {
        // The larger photo's blocks came back as spares and were used again.
        sameBuffers = round == firstRound;
        reservedAfterLarger = pixel_arena::ReservedBytes();
      }
      if (bytes == 9 * kMiB) firstRound = round;
      for (void* buffer : round) pixel_arena::Release(buffer);
    }
    // The smaller photo took the smallest spares that fit, and made no block.
    EXPECT_EQ(pixel_arena::ReservedBytes(), reservedAfterLarger);
  });
  worker.join();
  EXPECT_TRUE(sameBuffers);
  EXPECT_LE(reservedAfterLarger - before, (3 * 10 + 3 * 6) * kMiB);
  // The thread's blocks went with it.
  EXPECT_EQ(pixel_arena::ReservedBytes(), before);
}

// The process's resident memory in KiB, as the kernel counts it.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

TEST(PixelArena, ReleasedBlocksLeaveTheProcess) {
  // A batch in small: the three surfaces of photos of one size after another
  // are made, written to and dropped. Blocks that were only handed back to
  // the heap stayed resident there, and the process grew by tens of
  // megabytes a round.
  const std::vector<std::size_t> sizes{3 * kMiB + 4096, 9 * kMiB, 5 * kMiB + 100, 13 * kMiB, 2 * kMiB + 512, 7 * kMiB};
  const auto round = [&sizes] {
    for (const std::size_t bytes : sizes) {
      char* surfaces[3];
      for (char*& s : surfaces) {
        s = static_cast<char*>(pixel_arena::Allocate(bytes));
        for (std::size_t i = 0; i < bytes; i += 4096) s[i] = 1;  // every page in
      }
      for (char* s : surfaces) pixel_arena::Release(s);
    }
  };
  round();
  const long after_first = ResidentKiB();
  ASSERT_GT(after_first, 0);
  for (int i = 0; i < 5; ++i) round();
  EXPECT_LE(ResidentKiB() - after_first, 16 * 1024);
}

TEST(PixelArena, ThreadsShareItSafely) {
  // The slideshow pictures are decoded on a second thread while the main
  // thread makes its boxes.
  auto churn = [](unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> size(pixel_arena::kMinimumBytes, 3 * kMiB);
    std::vector<Buffer> live;
    bool intact = true;
    for (int step = 0; step < 300; ++step) {
      if (live.size() < 6 || random() % 2 == 0) {
        live.push_back(Make(size(random) & ~std::size_t{3}, seed << 20 | static_cast<std::uint32_t>(step)));
      } else {
        const std::size_t victim = random() % live.size();
        intact = intact && FirstDamaged(live[victim]) == -1;
        pixel_arena::Release(live[victim].data);
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(victim));
      }
    }
    for (const Buffer& b : live) {
      intact = intact && FirstDamaged(b) == -1;
      pixel_arena::Release(b.data);
    }
    return intact;
  };
  bool first = false;
  bool second = false;
  std::thread other([&] { second = churn(2); });
  first = churn(1);
  other.join();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
}

TEST(PixelArena, SurfacesKeepTheirPixelsThroughResize) {
  Surface photo(371, 468, Rgb{10, 20, 30});
  photo.SetPixel(370, 467, Rgb{1, 2, 3});
  const Surface copy = photo;
  photo.Resize(375, 472);
  EXPECT_EQ(photo.GetPixel(370, 467), (Rgb{1, 2, 3}));
  EXPECT_EQ(photo.GetPixel(374, 471), kWhite);
  EXPECT_EQ(copy.GetPixel(0, 0), (Rgb{10, 20, 30}));
}

}  // namespace
}  // namespace image
