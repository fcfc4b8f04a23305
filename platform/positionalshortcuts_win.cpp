// The US letter at a key, from the scan code a Windows key message carries.
#include "platform/positionalshortcuts.h"

#include <Qt>

#include <array>
#include <utility>

namespace {

// The keyboard's set-1 make codes, which Windows passes on unchanged. An
// extended key (0x100 set) is another key that happens to share the low byte.
constexpr std::array<std::pair<quint32, int>, 26> UsLetters{{
    {0x1e, Qt::Key_A}, {0x30, Qt::Key_B}, {0x2e, Qt::Key_C}, {0x20, Qt::Key_D}, {0x12, Qt::Key_E},
    {0x21, Qt::Key_F}, {0x22, Qt::Key_G}, {0x23, Qt::Key_H}, {0x17, Qt::Key_I}, {0x24, Qt::Key_J},
    {0x25, Qt::Key_K}, {0x26, Qt::Key_L}, {0x32, Qt::Key_M}, {0x31, Qt::Key_N}, {0x18, Qt::Key_O},
    {0x19, Qt::Key_P}, {0x10, Qt::Key_Q}, {0x13, Qt::Key_R}, {0x1f, Qt::Key_S}, {0x14, Qt::Key_T},
    {0x16, Qt::Key_U}, {0x2f, Qt::Key_V}, {0x11, Qt::Key_W}, {0x2d, Qt::Key_X}, {0x15, Qt::Key_Y},
    {0x2c, Qt::Key_Z},
}};

} // namespace

int UsLetterAtScanCode(quint32 nativeScanCode)
{
    for (const auto &[code, letter] : UsLetters) {
        if (nativeScanCode == code)
            return letter;
    }
    return 0;
}
