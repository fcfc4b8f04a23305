// Text to a 32-bit integer, the way the step field's text is read.
#include "settings/inttext.h"

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

std::optional<std::int32_t> parseHex(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    std::uint32_t pattern = 0;
    int significant = 0;
    for (const QChar c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        // Leading zeros do not count: "$0000000001" is 1, while "$100000000" has nine significant
        // digits and is refused before the shift could drop its top bit.
        if (significant > 0 || digit != 0)
            ++significant;
        if (significant > 8)
            return std::nullopt;
        pattern = (pattern << 4) | static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(pattern);
}

std::optional<std::int32_t> parseDecimal(QStringView digits, bool negative)
{
    if (digits.isEmpty())
        return std::nullopt;
    // One past INT32_MAX is the magnitude of INT32_MIN.
    const std::int64_t limit = std::int64_t{INT32_MAX} + (negative ? 1 : 0);
    std::int64_t magnitude = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (u - u'0');
        // Checked after each digit, so magnitude is at most 2147483648 before the next
        // multiplication and cannot overflow 64 bits. "2147483648" is refused, "-2147483648"
        // accepted.
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

} // namespace

// Skips the spaces, then lets the first character left choose the parser. "$" is looked for before
// a sign, so "-$10" goes to the decimal parser and fails at "$", and "$-1" fails as hexadecimal.
// Empty text, a lone sign or a lone "$" leaves no digits, which both parsers refuse.
std::optional<std::int32_t> parseInteger(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    if (i < text.size() && text[i] == u'$')
        return parseHex(text.sliced(i + 1));
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    return parseDecimal(text.sliced(i), negative);
}
