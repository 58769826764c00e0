#pragma once
// Keys as the windows' key handlers see them: a virtual-key code and a
// modifier mask (1 Shift, 2 Ctrl, 4 Alt).
#include <cstdint>

class QKeyEvent;

namespace toolkit {

inline constexpr std::int16_t kShiftMask = 1;
inline constexpr std::int16_t kCtrlMask = 2;
inline constexpr std::int16_t kAltMask = 4;

inline constexpr std::int16_t vbKeyReturn = 13;
inline constexpr std::int16_t vbKeyF1 = 112;
inline constexpr std::int16_t vbKeyF4 = 115;
inline constexpr std::int16_t vbKeyF9 = 120;
inline constexpr std::int16_t vbKeyF12 = 123;

// 0 for keys without a virtual-key code. Both Enter keys give 13.
std::int16_t VirtualKeyCode(int qtKey);
// Shift, Ctrl and Alt only; the keypad flag and the others do not count.
std::int16_t ModifierMask(int qtModifiers);

}  // namespace toolkit
