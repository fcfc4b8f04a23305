// The shuffle's progress percentage in portable exact integer arithmetic.
#include "game/progress.h"

#include <bit>
#include <cassert>

namespace {

// Rounds away the low `shift` bits of hi:lo (shift 1..63) to nearest, ties to even.
// Returns the rounded value and whether it carried into bit 64.
struct Rounded
{
    std::uint64_t significand;
    bool carry;
};

Rounded roundShift(std::uint64_t hi, std::uint64_t lo, int shift)
{
    const std::uint64_t kept = (hi << (64 - shift)) | (lo >> shift);
    const std::uint64_t rest = lo & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const bool up = rest > half || (rest == half && (kept & 1) != 0);
    if (!up)
        return {kept, false};
    return kept == UINT64_MAX ? Rounded{std::uint64_t{1} << 63, true} : Rounded{kept + 1, false};
}

} // namespace

// Long division and explicit rounding stand in for the x87 unit: long double
// is 64-bit on some compilers and 128-bit on others, and plain double rounds
// differently (40 steps, step 23 must show 58, not 57).
int progressPercent(std::int32_t k, std::int32_t n)
{
    assert(n >= 1 && k >= 0 && k <= n);
    if (k == 0)
        return 0;

    // Quotient k / n = m * 2^(e - 63), m normalised to [2^63, 2^64).
    const std::uint64_t divisor = static_cast<std::uint64_t>(n);
    std::uint64_t rest = static_cast<std::uint64_t>(k);
    int e = 0;
    while (rest < divisor) {
        rest <<= 1;
        --e;
    }
    std::uint64_t m = 1;
    rest -= divisor;
    for (int bit = 0; bit < 63; ++bit) {
        rest <<= 1;
        m <<= 1;
        if (rest >= divisor) {
            rest -= divisor;
            m |= 1;
        }
    }
    rest <<= 1;
    const bool guard = rest >= divisor;
    if (guard)
        rest -= divisor;
    const bool sticky = rest != 0;
    if (guard && (sticky || (m & 1) != 0)) {
        if (m == UINT64_MAX) {
            m = std::uint64_t{1} << 63;
            ++e;
        } else {
            ++m;
        }
    }

    // Product m * 100 is 70 or 71 bits wide: round it back to 64.
    const std::uint64_t low = (m & 0xffffffffu) * 100;
    const std::uint64_t mid = (m >> 32) * 100;
    std::uint64_t lo = (mid << 32) + low;
    const std::uint64_t hi = (mid >> 32) + (lo < low ? 1 : 0);
    const int shift = std::bit_width(hi);
    const Rounded product = roundShift(hi, lo, shift);
    // Value = product.significand * 2^exponent.
    const int exponent = e - 63 + shift + (product.carry ? 1 : 0);

    // Round to an integer, ties to even. The value is at most 100, so the
    // exponent is at most -57.
    const int fraction = -exponent;
    assert(fraction >= 57);
    const std::uint64_t sig = product.significand;
    if (fraction > 64)
        return 0; // below one half
    if (fraction == 64)
        return sig == (std::uint64_t{1} << 63) ? 0 : 1; // exactly one half goes to even 0
    const Rounded whole = roundShift(0, sig, fraction);
    return static_cast<int>(whole.significand);
}

std::int32_t nextProgressChange(std::int32_t k, std::int32_t n)
{
    assert(n >= 1 && k >= 0 && k <= n);
    // Each rounding is monotonic, so the percentage never falls as k grows:
    // a binary search finds the first step that shows a larger one.
    const int current = progressPercent(k, n);
    std::int32_t lo = k + 1;
    std::int32_t hi = n + 1;
    while (lo < hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (progressPercent(mid, n) != current)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}
