// Fuzzes the step field's text rule against a reference that reads the text
// another way: split into its parts first, then exact 128-bit arithmetic on
// the significant digits, range checked at the end.
#include "settings/inttext.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

std::optional<std::int32_t> Reference(const std::u16string &text)
{
    const std::size_t start = text.find_first_not_of(u' ');
    if (start == std::u16string::npos)
        return std::nullopt;
    std::u16string rest = text.substr(start);

    bool hex = false;
    bool negative = false;
    if (rest.front() == u'$') {
        hex = true;
        rest.erase(0, 1);
    } else if (rest.front() == u'+' || rest.front() == u'-') {
        negative = rest.front() == u'-';
        rest.erase(0, 1);
    }

    const std::u16string_view digits = hex ? u"0123456789abcdef" : u"0123456789";
    if (rest.empty())
        return std::nullopt;
    for (char16_t &c : rest) {
        if (hex && c >= u'A' && c <= u'F')
            c = c - u'A' + u'a';
        if (digits.find(c) == std::u16string_view::npos)
            return std::nullopt;
    }

    const std::size_t first = rest.find_first_not_of(u'0');
    const std::u16string significant =
        first == std::u16string::npos ? std::u16string() : rest.substr(first);
    // Thirty digits fit in 128 bits in either base and are far beyond 32.
    if (significant.size() > 30)
        return std::nullopt;
    const int base = hex ? 16 : 10;
    __int128 value = 0;
    for (const char16_t c : significant)
        value = value * base + static_cast<int>(digits.find(c));

    constexpr __int128 two32 = __int128{1} << 32;
    if (hex) {
        if (value >= two32)
            return std::nullopt;
        return static_cast<std::int32_t>(value >= two32 / 2 ? value - two32 : value);
    }
    if (negative)
        value = -value;
    if (value < -two32 / 2 || value >= two32 / 2)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString decoded =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    // An exactly sized copy, so that any read past the text's end is caught.
    const auto length = static_cast<std::size_t>(decoded.size());
    const std::unique_ptr<char16_t[]> text(new char16_t[length]);
    std::memcpy(text.get(), decoded.utf16(), length * sizeof(char16_t));

    const std::optional<std::int32_t> parsed =
        parseInteger(QStringView(text.get(), static_cast<qsizetype>(length)));
    const std::optional<std::int32_t> expected = Reference(std::u16string(text.get(), length));
    if (parsed != expected)
        std::abort();
    return 0;
}
