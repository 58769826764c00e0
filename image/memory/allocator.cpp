// The programs' one memory manager: jemalloc, linked ahead of the C library
// (image/memory/CMakeLists.txt) so that it serves malloc and operator new, a surface's
// pixels included (they are a plain allocation, image/core/pixel_allocator.h).
// Its large freed extents are kept a few seconds and reused for the next
// photo's buffers, and "thp:always" backs them with transparent huge pages,
// a few faults per 2 MiB where small pages fault per 4 KiB: on a virtual
// machine those faults were the cost of a fresh buffer per photo.
//
// Measured against the mechanisms it replaces (a pixel arena of 2 MiB
// huge-page blocks in image/core, mallopt and malloc_trim, a pmr resource
// for the output plan). Whole process, -j 2, medians of 5 runs taken in
// turn with the build before (cpu = user + system; peak = resident):
//                                  before: arena + glibc   jemalloc, thp:always
//   6 camera photos of 1-3 MP      0.28 s  cpu 0.45 s  71 MB    0.19 s  cpu 0.28 s   91 MB
//   12 photos of 2-12 MP           0.96 s  cpu 1.66 s  84 MB    0.74 s  cpu 1.24 s  120 MB
//   one 50 MP photo                1.52 s  cpu 1.48 s 191 MB    0.97 s  cpu 0.93 s  210 MB
//   2,000 small photos, --auto     cpu 106 s, 42 MB (one run)   cpu 91 s, 54 MB
// Each alone with plain pixel buffers (12 photos of 2-12 MP, 3 runs on a
// busy machine, against the arena's 1.53 s cpu): glibc with the mmap
// threshold pinned 1.96 s cpu, 79 MB; mimalloc with large OS pages 1.62 s,
// 86 MB. Decoding 150 photos of 0.2-39 MP in turn on one thread, where the
// 39 MP photo alone needs 169-180 MB: jemalloc 194 MB (cpu 14.6 s), arena +
// glibc 227 MB (12.5 s), glibc with the threshold pinned 169 MB (47.5 s),
// mimalloc 171 MB (43.5 s), glibc alone 320 MB (43.2 s); after 400 photos
// jemalloc and glibc alone peak where they did after 150.
// Plain glibc grows with the sequence (the fault the arena once fixed:
// 1.8 GB after 400 photos) or, with the threshold pinned, faults every
// buffer in afresh; jemalloc stays near what the largest photo needs and is
// the fastest. bench/decode_sequence_memory.sh checks the sequence.
// The window program links it too: without the arena, on glibc alone, its
// start to the first paint took 80 ms against the arena's 61 ms (bench/ui,
// two runs each), with jemalloc's default arenas (four per core)
// 60-70 ms against the arena's 54-60 ms, and with one arena ("narenas:1")
// 54-56 ms at 9 MiB more resident; trelvik-cli's --auto batch at -j 2 took
// the same with one arena as with four (0.65-0.74 s against 0.58-0.68 s
// wall, 3 runs each, within the noise) at 5 MB less peak.
extern "C" {
// Read by jemalloc at its start.
const char* malloc_conf = "thp:always,metadata_thp:auto,narenas:1";
}
