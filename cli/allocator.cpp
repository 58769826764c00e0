// trelvik-cli's one memory manager: jemalloc, linked ahead of the C library
// (cli/CMakeLists.txt) so that it serves malloc and operator new, a surface's
// pixels included (they are a plain allocation, image/core/pixel_allocator.h).
// Its large freed extents are kept a few seconds and reused for the next
// photo's buffers, and "thp:always" backs them with transparent huge pages,
// a few faults per 2 MiB where small pages fault per 4 KiB: on a virtual
// machine those faults were the cost of a fresh buffer per photo.
//
// Measured against the mechanisms it replaces (a pixel arena of 2 MiB
// huge-page blocks in image/core, mallopt and malloc_trim, a pmr resource
// for the output plan), on 2 cores shared with other builds: medians of 3
// interleaved runs, cpu = user + system, peak = largest resident size.
//                                   wall     cpu     peak
//   6 camera photos of 1-3 MP, -j 2 (5 runs)
//     arena + glibc (before)        0.74 s   0.47 s   72 MB
//     jemalloc, thp:always          0.42 s   0.30 s   95 MB
//   one 50 MP photo
//     arena + glibc (before)        3.48 s   1.64 s  191 MB
//     jemalloc, thp:always          2.66 s   1.14 s  212 MB
//   2,000 small photos, --auto, report and page, -j 2 (one run each)
//     arena + glibc (before)                 106 s    42 MB
//     jemalloc, thp:always                    91 s    54 MB
//   12 photos of 2-12 MP, -j 2
//     arena + glibc (before)        6.14 s   1.53 s   84 MB
//     jemalloc, thp:always          4.57 s   1.16 s  122 MB
//     mimalloc, large OS pages      6.51 s   1.62 s   86 MB
//     glibc, mmap threshold 128 KiB 8.18 s   1.96 s   79 MB
//   150 photos of 0.2-39 MP decoded in turn on one thread (the largest
//   alone needs 169-180 MB)
//     arena + glibc (before)                 12.5 s  227 MB
//     jemalloc, thp:always                   14.6 s  194 MB
//     glibc, mmap threshold 128 KiB          47.5 s  169 MB
//     glibc alone                            43.2 s  320 MB
// Plain glibc grows with the sequence (the fault the arena once fixed:
// 1.8 GB after 400 photos) or, with the threshold pinned, faults every
// buffer in afresh; jemalloc stays near what the largest photo needs and is
// the fastest. bench/decode_sequence_memory.sh checks the sequence.
extern "C" {
// Read by jemalloc at its start.
const char* malloc_conf = "thp:always,metadata_thp:auto";
}
