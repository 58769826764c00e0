// Runs N whole updates (fill on, angle 30, shift 25) so an instruction counter
// can take the per-update cost as the difference between two values of N.
#include <cstdio>
#include <cstdlib>

#include "bench/pipeline_update.h"

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 200;
  const image::Surface photo = trelvik::bench::BuiltInPhoto();
  trelvik::bench::UpdateSurfaces surfaces;
  for (long i = 0; i < count; ++i) trelvik::bench::RunUpdate(photo, surfaces, 30.0f, 25, true);
  // Printing a pixel keeps the work from being optimised away.
  std::printf("%ld updates, centre pixel %08x\n", count,
              static_cast<unsigned>(surfaces.pic2.Row(trelvik::bench::kPicHeight / 2)[trelvik::bench::kPicWidth / 2]));
  return 0;
}
