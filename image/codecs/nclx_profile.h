#pragma once
// HEIF and AVIF files may describe their colours by code points (an 'nclx'
// colour box: primaries, transfer curve, matrix; ITU-T H.273) instead of an
// ICC profile. The outputs carry ICC profiles, so the description becomes
// one, made by Little CMS.
#include <cstdint>
#include <vector>

namespace image {

struct NclxColours {
  int primaries = 2;  // H.273 ColourPrimaries; 2 is unspecified
  int transfer = 2;   // H.273 TransferCharacteristics
  // The primaries' and the white point's chromaticities (x, y), as libheif
  // decodes them from the code point.
  double red[2]{}, green[2]{}, blue[2]{}, white[2]{};
};

// Empty where the colours are sRGB's (BT.709 primaries, or unspecified ones,
// with an sRGB-like curve): outputs without a profile are taken as sRGB.
// Otherwise an RGB profile of those primaries and curve. A curve a profile
// cannot describe (PQ, HLG) is taken as sRGB's, and `hdr` is set.
std::vector<std::uint8_t> IccProfileForNclx(const NclxColours& colours, bool& hdr);

}  // namespace image
