// Decodes each file given, as trelvik-cli reads its inputs (format by
// content, orientation applied, profile read), and prints nothing but a line
// per failure: a process to time against the formats' own command-line
// decoders (bench/formats_decode.sh), start-up and file reading included as
// in theirs. With -n N each file is decoded N times in the one process.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "image/codecs/decode_image.h"

int main(int argc, char** argv) {
  int repeat = 1;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "-n") == 0) {
    repeat = std::atoi(argv[2]);
    first = 3;
  }
  int failures = 0;
  unsigned long checksum = 0;
  for (int i = first; i < argc; ++i) {
    for (int k = 0; k < repeat; ++k) {
      // Read whole in one go, as trelvik-cli reads its inputs.
      std::ifstream in(argv[i], std::ios::binary | std::ios::ate);
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
      in.seekg(0);
      in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      try {
        const image::DecodedImage decoded = image::DecodePhoto(bytes, std::uint64_t{1} << 34);
        // Read back, so that no part of the decode can be left out.
        checksum += decoded.surface.Data()[decoded.surface.Width() / 2] + decoded.iccProfile.size();
      } catch (const image::CodecError& e) {
        std::fprintf(stderr, "%s: %s\n", argv[i], e.what());
        ++failures;
      }
    }
  }
  return failures == 0 && checksum != 1 ? 0 : 1;
}
