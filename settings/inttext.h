// Text to a 32-bit integer, the way the step field's text is read.
#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>

// Leading spaces, then either one optional '+' or '-' and decimal digits within
// the signed 32-bit range, or '$' and hexadecimal digits with at most eight
// significant ones, taken as a 32-bit pattern ("$FFFFFFFF" is -1). Only ASCII
// digits count. Anything else, trailing blanks included, is std::nullopt.
std::optional<std::int32_t> parseInteger(QStringView text);
