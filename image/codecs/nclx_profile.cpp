/*
 * Turns H.273 colour code points into an ICC profile made by Little CMS. Colours counted as
 * sRGB's, or any chromaticity outside 0 to 1, give an empty result. Otherwise one tone curve
 * serves all three channels of an RGB profile built from the white point and primaries. The
 * profile gets a description naming the code points, is saved, and has its date fixed so that the
 * same colours always give the same bytes.
 */
#include "image/codecs/nclx_profile.h"

#include <lcms2.h>

#include <memory>
#include <string>

namespace image {
namespace {

// H.273 code points.
constexpr int kPrimariesBt709 = 1;
constexpr int kUnspecified = 2;
enum Transfer {
  kBt709 = 1,
  kGamma22 = 4,
  kGamma28 = 5,
  kBt601 = 6,
  kSmpte240 = 7,
  kLinear = 8,
  kSrgb = 13,
  kBt2020Ten = 14,
  kBt2020Twelve = 15,
  kPq = 16,
  kHlg = 18,
};

// Unspecified and the BT.709-family curves count as sRGB's, so with standard primaries no profile
// is made for them.
bool LikeSrgb(int transfer) {
  return transfer == kUnspecified || transfer == kSrgb || transfer == kBt709 || transfer == kBt601 ||
         transfer == kBt2020Ten || transfer == kBt2020Twelve;
}

struct CurveDeleter {
  void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
};
struct ProfileDeleter {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};

// Parametric curves of Little CMS: type 1 is a plain power, type 4
// Y = (aX + b)^g above d and cX below.
cmsToneCurve* CurveFor(int transfer) {
  switch (transfer) {
    case kGamma22: {
      const cmsFloat64Number power[] = {2.2};
      return cmsBuildParametricToneCurve(nullptr, 1, power);
    }
    case kGamma28: {
      const cmsFloat64Number power[] = {2.8};
      return cmsBuildParametricToneCurve(nullptr, 1, power);
    }
    case kLinear: {
      const cmsFloat64Number power[] = {1.0};
      return cmsBuildParametricToneCurve(nullptr, 1, power);
    }
    case kBt709:
    case kBt601:
    case kBt2020Ten:
    case kBt2020Twelve: {
      // Inverse of V = 1.099 L^0.45 - 0.099: linear below V = 0.081, so 0.081 maps to 0.081 / 4.5
      // = 0.018.
      const cmsFloat64Number bt709[] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
      return cmsBuildParametricToneCurve(nullptr, 4, bt709);
    }
    case kSmpte240: {
      const cmsFloat64Number smpte240[] = {1 / 0.45, 1 / 1.1115, 0.1115 / 1.1115, 1 / 4.0, 0.0913};
      return cmsBuildParametricToneCurve(nullptr, 4, smpte240);
    }
    // Every other code point, PQ and HLG included, gets sRGB's curve: a 2.4 power above 0.04045,
    // linear below.
    default: {
      const cmsFloat64Number srgb[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
      return cmsBuildParametricToneCurve(nullptr, 4, srgb);
    }
  }
}

std::vector<std::uint8_t> Saved(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  // The first call, without a buffer, only reports the size.
  if (cmsSaveProfileToMem(profile, nullptr, &size) == 0) return {};
  std::vector<std::uint8_t> bytes(size);
  if (cmsSaveProfileToMem(profile, bytes.data(), &size) == 0) return {};
  return bytes;
}

// Little CMS stamps a profile it makes with the current time, and the
// profile's ID is an MD5 over it: the same photo would give other output
// bytes on every run. The date (the header's 12 bytes at 24) is set to a
// fixed one and the ID computed again over the profile read back.
std::vector<std::uint8_t> WithFixedDate(std::vector<std::uint8_t> bytes) {
  constexpr std::size_t kDate = 24;
  static constexpr std::uint16_t kFixed[6] = {2020, 1, 1, 0, 0, 0};  // year, month, day, h, min, s
  // An ICC header is 128 bytes; shorter output cannot hold the date.
  if (bytes.size() < 128) return {};
  for (std::size_t i = 0; i < 6; ++i) {
    // Header fields are big-endian 16-bit numbers: 2020 is 0x07E4, written as 0x07 then 0xE4.
    bytes[kDate + 2 * i] = static_cast<std::uint8_t>(kFixed[i] >> 8);
    bytes[kDate + 2 * i + 1] = static_cast<std::uint8_t>(kFixed[i] & 0xFF);
  }
  const std::unique_ptr<void, ProfileDeleter> read(
      cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
  if (!read || cmsMD5computeID(read.get()) == 0) return {};
  return Saved(read.get());
}

// Both coordinates must lie strictly between 0 and 1, so zeros fail.
bool Chromaticity(const double (&xy)[2]) { return xy[0] > 0 && xy[0] < 1 && xy[1] > 0 && xy[1] < 1; }

}  // namespace

std::vector<std::uint8_t> IccProfileForNclx(const NclxColours& colours, bool& hdr) {
  // Set before any early return, so callers learn of PQ or HLG even when the result is empty.
  hdr = colours.transfer == kPq || colours.transfer == kHlg;
  const bool standardPrimaries = colours.primaries == kPrimariesBt709 || colours.primaries == kUnspecified;
  // With standard primaries, an HDR curve also gives no profile, since none can describe it.
  if (standardPrimaries && (LikeSrgb(colours.transfer) || hdr)) return {};
  if (!Chromaticity(colours.red) || !Chromaticity(colours.green) || !Chromaticity(colours.blue) ||
      !Chromaticity(colours.white)) {
    return {};
  }
  // One curve is shared by red, green and blue; the guard frees it on every way out.
  const std::unique_ptr<cmsToneCurve, CurveDeleter> curve(CurveFor(colours.transfer));
  if (!curve) return {};
  cmsToneCurve* const curves[3] = {curve.get(), curve.get(), curve.get()};
  const cmsCIExyY white{colours.white[0], colours.white[1], 1.0};
  const cmsCIExyYTRIPLE primaries{{colours.red[0], colours.red[1], 1.0},
                                  {colours.green[0], colours.green[1], 1.0},
                                  {colours.blue[0], colours.blue[1], 1.0}};
  const std::unique_ptr<void, ProfileDeleter> profile(cmsCreateRGBProfile(&white, &primaries, curves));
  if (!profile) return {};
  // For example "RGB of H.273 primaries 9, transfer 16", stored as the profile's en-US description
  // tag.
  const std::string name =
      "RGB of H.273 primaries " + std::to_string(colours.primaries) + ", transfer " + std::to_string(colours.transfer);
  cmsMLU* const description = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(description, "en", "US", name.c_str());
  cmsWriteTag(profile.get(), cmsSigProfileDescriptionTag, description);
  cmsMLUfree(description);
  // The date is fixed only after saving, and the ID is then computed again over the profile read
  // back.
  return WithFixedDate(Saved(profile.get()));
}

}  // namespace image
