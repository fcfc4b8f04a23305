// The progress percentage as the 80-bit extended format computes it: the tests' own model.
#pragma once

#include <cmath>
#include <limits>

// Whether long double is the 80-bit extended format, which the model needs.
inline bool haveExtendedLongDouble()
{
    return std::numeric_limits<long double>::digits == 64;
}

// k / n * 100, each operation rounded to a 64-bit significand, then to the
// nearest integer, ties to even. Holds only where haveExtendedLongDouble().
inline int extendedPercent(int k, int n)
{
    volatile long double quotient = static_cast<long double>(k) / static_cast<long double>(n);
    volatile long double product = quotient * 100.0L;
    return static_cast<int>(std::nearbyintl(product));
}
