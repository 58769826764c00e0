#pragma once
// Length units of the layout and of picture sizes. Twips (1/1440 inch) place
// windows and controls, at 15 twips per pixel (96 pixels per inch); HiMetric
// (1/100 mm, 2540 per inch) gives a picture's width and height.
#include <cstdint>

namespace image {

inline constexpr float kTwipsPerPixel = 15.0f;
inline constexpr double kTwipsPerInch = 1440.0;
inline constexpr double kHiMetricPerInch = 2540.0;

// A picture's size in HiMetric, rounded half to even. Converting it back to
// pixels (HiMetric x 1440 / 2540 / 15, in single precision) gives the pixel
// size again for every size a surface can have.
std::int32_t PixelsToHiMetric(std::int32_t pixels);

}  // namespace image
