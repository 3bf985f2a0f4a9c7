#pragma once
// A walk through a zlib stream that decodes its header, its blocks and every code in them the
// way zlib does, without writing what they inflate to: it tells whether zlib takes the stream
// before any other inflater is trusted with it.

#include <cstddef>
#include <cstdint>

enum class ZlibWalk {
    // zlib takes the header, every block and every code, and the stream ends within the data
    // with room for its check (whose value the walk does not compute), within the bound.
    kSound,
    // zlib, asked for no more than one byte past the bound, gets it with everything before
    // sound, and reads nothing after it that it could refuse.
    kOverBound,
    // Anything else: what zlib does with the stream only zlib can tell.
    kDoubtful,
};

// The walk of the nSize bytes at pData, for an inflater that stops as soon as more than nLimit
// bytes have come.
// *pnInflated, when given, receives the size the stream inflates to (for a sound one).
ZlibWalk WalkZlibStream(const uint8_t* pData, size_t nSize, int64_t nLimit,
                        int64_t* pnInflated = nullptr);
