#pragma once
// Times on the writer's clock, in divisions, as the bar rests and the durations of notes count
// them.

#include <climits>
#include <cstdint>

// Times and counts of divisions saturate instead of overflowing on absurd inputs.
inline int ClampTime(int64_t n) {
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

// A time moved on by a duration, saturating.
inline int AddTime(int nA, int nB) {
    return ClampTime(static_cast<int64_t>(nA) + nB);
}
