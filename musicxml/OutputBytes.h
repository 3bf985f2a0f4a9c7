#pragma once
// The byte copies and decimal digits of the element writer, shared by its element functions and by
// its runs of lines, which inline them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace OutputBytes {

// Copies a run of at most 32 bytes (names, entities, digits) without a library call.
// Overlapping fixed-size moves cover every length, reading and writing only [s, s + n) and
// [d, d + n).
inline char* CopyUpTo32(char* d, const char* s, size_t n) {
    if (n >= 16) {
        char a[16], b[16];
        std::memcpy(a, s, 16);
        std::memcpy(b, s + n - 16, 16);
        std::memcpy(d, a, 16);
        std::memcpy(d + n - 16, b, 16);
    } else if (n >= 8) {
        uint64_t a, b;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + n - 8, 8);
        std::memcpy(d, &a, 8);
        std::memcpy(d + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + n - 4, 4);
        std::memcpy(d, &a, 4);
        std::memcpy(d + n - 4, &b, 4);
    } else if (n > 0) {
        d[0] = s[0];
        d[n / 2] = s[n / 2];
        d[n - 1] = s[n - 1];
    }
    return d + n;
}

// Any run: short ones as above, longer ones through memcpy.
inline char* CopyShort(char* d, const char* s, size_t n) {
    if (n > 32) {
        std::memcpy(d, s, n);
        return d + n;
    }
    return CopyUpTo32(d, s, n);
}

// The longest decimal form of an int.
constexpr size_t kMaxIntChars = 11;

// "00" to "99": two digits per step.
constexpr std::array<char, 200> MakeDigitPairs() {
    std::array<char, 200> a{};
    for (int i = 0; i < 100; ++i) {
        a[2 * i] = static_cast<char>('0' + i / 10);
        a[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return a;
}
inline constexpr std::array<char, 200> kDigitPairs = MakeDigitPairs();

// Writes the decimal form of n; room for kMaxIntChars bytes.
inline char* PutIntAt(char* d, int n) {
    // Unsigned arithmetic keeps the most negative value representable.
    unsigned u = static_cast<unsigned>(n);
    if (n < 0) {
        *d++ = '-';
        u = 0u - u;
    }
    // Most numbers of a score (durations, octaves, voices, numbers of the measures so far) are
    // short.
    if (u < 10) {
        *d++ = static_cast<char>('0' + u);
        return d;
    }
    if (u < 100) {
        std::memcpy(d, &kDigitPairs[2 * u], 2);
        return d + 2;
    }
    int nDigits = 3;
    for (unsigned v = u / 1000; v != 0; v /= 10) ++nDigits;
    char* pEnd = d + nDigits;
    while (u >= 100) {
        pEnd -= 2;
        std::memcpy(pEnd, &kDigitPairs[2 * (u % 100)], 2);
        u /= 100;
    }
    if (u >= 10) {
        pEnd -= 2;
        std::memcpy(pEnd, &kDigitPairs[2 * u], 2);
    } else {
        *--pEnd = static_cast<char>('0' + u);
    }
    return d + nDigits;
}

} // namespace OutputBytes
