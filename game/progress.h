// The shuffle's progress percentage, exactly as 80-bit extended arithmetic gives it.
#pragma once

#include <cstdint>

// k / n * 100 with the quotient and the product each rounded to a 64-bit
// significand, then rounded to the nearest integer, ties to even.
// Preconditions: n >= 1, 0 <= k <= n.
int progressPercent(std::int32_t k, std::int32_t n);

// The first step after k whose percentage differs from step k's, or n + 1
// when there is none. Lets the walk skip the arithmetic between changes.
// Preconditions: n >= 1, 0 <= k <= n.
std::int32_t nextProgressChange(std::int32_t k, std::int32_t n);
