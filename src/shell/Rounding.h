#pragma once
// Rounding to the nearest integer with halves going to the even neighbour, the rule of every
// percentage, duration and size the program shows. Integer forms decide a tie exactly; the
// floating form does not depend on the current rounding mode.

#include <cmath>
#include <cstdint>

namespace korvan {

// numerator / denominator rounded half to even; denominator must not be 0.
constexpr uint64_t RoundHalfEven(uint64_t numerator, uint64_t denominator)
{
    uint64_t quotient = numerator / denominator;
    const uint64_t rest = numerator % denominator;
    // rest > denominator - rest avoids doubling rest, which could overflow.
    if (rest > denominator - rest || (rest == denominator - rest && quotient % 2 == 1))
        ++quotient;
    return quotient;
}

// The same for a signed numerator: the magnitude is rounded, so -2.5 gives -2 like 2.5 gives 2.
constexpr int64_t RoundHalfEvenSigned(int64_t numerator, uint64_t denominator)
{
    if (numerator >= 0)
        return static_cast<int64_t>(RoundHalfEven(static_cast<uint64_t>(numerator), denominator));
    const uint64_t magnitude = uint64_t{0} - static_cast<uint64_t>(numerator);
    return static_cast<int64_t>(uint64_t{0} - RoundHalfEven(magnitude, denominator));
}

inline double RoundHalfEven(double value)
{
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction > 0.5)
        return below + 1;
    if (fraction < 0.5)
        return below;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

// done x 100 / total, halves to the even neighbour; total must not be 0.
constexpr int PercentHalfEven(uint64_t done, uint64_t total)
{
    return static_cast<int>(RoundHalfEven(done * 100, total));
}

} // namespace korvan
