// The game's pseudo-random generator: a 32-bit linear congruential sequence.
#pragma once

#include <cstdint>

class GameRandom
{
public:
    // Never seeded from the clock: every run deals the same sequence of games.
    explicit GameRandom(std::uint32_t seed = 0) : m_seed(seed) {}

    std::uint32_t seed() const { return m_seed; }

    // Precondition: n >= 1. Returns 0..n-1 and advances the seed.
    std::int32_t RandomBelow(std::int32_t n)
    {
        m_seed = m_seed * 134775813u + 1u; // wraps mod 2^32
        return static_cast<std::int32_t>((std::uint64_t{m_seed} * static_cast<std::uint32_t>(n)) >>
                                         32);
    }

private:
    std::uint32_t m_seed;
};
