#pragma once
// The two steps every integer writer shares, from a double sample (full scale +-1.0) to a
// code: clamp to full scale, then round half away from zero. CSampleChannel's writers and
// CPcmEncoder's both use these, so a sample gives the same code through either.

#include <cmath>

namespace PcmRound {

// A NaN has no place on an integer scale; it is written as silence. Selections rather
// than early returns, so that the conversion loops vectorise; the NaN test comes last so
// that the two bounds stay plain comparisons.
inline double ClampUnit(double x)
{
    double clamped = 1.0 < x ? 1.0 : x;
    clamped = -1.0 > clamped ? -1.0 : clamped;
    return x == x ? clamped : 0.0;
}

// The integer part of v + 0.5 carrying the sign of v: halves go away from zero. Written
// with the same additions as that definition (not std::round) so that the last bit of
// every borderline sample agrees with it; adding -0.5 is exactly subtracting 0.5. The
// sign is copied rather than tested, which vectorises better; the one value where the
// two differ, -0.0, gives 0 either way.
inline int RoundAway(double v) { return int(v + std::copysign(0.5, v)); }

}   // namespace PcmRound
