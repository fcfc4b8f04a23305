// The US letter at a key, from the keycode X11 and Wayland report under Linux.
#include "platform/positionalshortcuts.h"

#include <Qt>

#include <array>
#include <linux/input-event-codes.h>
#include <utility>

namespace {

// The kernel's key codes are fixed; xkbcommon with a "us" keymap would give
// the same 26 letters at the cost of loading keymap data at run time.
constexpr std::array<std::pair<int, int>, 26> UsLetters{{
    {KEY_A, Qt::Key_A}, {KEY_B, Qt::Key_B}, {KEY_C, Qt::Key_C}, {KEY_D, Qt::Key_D},
    {KEY_E, Qt::Key_E}, {KEY_F, Qt::Key_F}, {KEY_G, Qt::Key_G}, {KEY_H, Qt::Key_H},
    {KEY_I, Qt::Key_I}, {KEY_J, Qt::Key_J}, {KEY_K, Qt::Key_K}, {KEY_L, Qt::Key_L},
    {KEY_M, Qt::Key_M}, {KEY_N, Qt::Key_N}, {KEY_O, Qt::Key_O}, {KEY_P, Qt::Key_P},
    {KEY_Q, Qt::Key_Q}, {KEY_R, Qt::Key_R}, {KEY_S, Qt::Key_S}, {KEY_T, Qt::Key_T},
    {KEY_U, Qt::Key_U}, {KEY_V, Qt::Key_V}, {KEY_W, Qt::Key_W}, {KEY_X, Qt::Key_X},
    {KEY_Y, Qt::Key_Y}, {KEY_Z, Qt::Key_Z},
}};
// X11 and Wayland keycodes are evdev codes shifted past the eight reserved ones.
constexpr quint32 EvdevOffset = 8;

} // namespace

int UsLetterAtScanCode(quint32 nativeScanCode)
{
    for (const auto &[code, letter] : UsLetters) {
        if (nativeScanCode == quint32(code) + EvdevOffset)
            return letter;
    }
    return 0;
}
