#pragma once
// Named views of the packed note bytes, shared by notes, chord heads and rests.

#include <cstdint>

template <class T> inline int DurationCode(const T& n) {
    return n.btDuration & 0x0F;
}
template <class T> inline bool HasDoubleDot(const T& n) {
    return n.btAttr4 & 0x01;
}
// A single dot counts only when there is no double dot.
template <class T> inline bool HasDot(const T& n) {
    return !(n.btAttr4 & 0x01) && (n.btAttr4 & 0x04);
}

template <class T> inline int BeamCode(const T& n) {
    return n.btAttr2 & 0x03;
}
template <class T> inline int TripletCode(const T& n) {
    return (n.btAttr2 >> 2) & 0x03;
}
template <class T> inline int StemCode(const T& n) {
    return (n.btAttr2 >> 4) & 0x03;
}
// Stem code 1 sets the stem up, 2 down; 0 and 3 leave it to the position.
template <class T> inline bool HasStemSet(const T& n) {
    return StemCode(n) == 1 || StemCode(n) == 2;
}
// A note without a stem of its own is drawn stem up below the middle line and stem down on or
// above it; its marks and its voice follow the stem it is drawn with.
template <class T> inline bool IsStemUp(const T& n) {
    return HasStemSet(n) ? StemCode(n) == 1 : n.btPos > 0;
}

template <class T> inline bool IsSlurBelow(const T& n) {
    return n.btAttr2 & 0x40;
}

template <class T> inline bool IsStaccato(const T& n) {
    return n.btAttr4 & 0x02;
}
template <class T> inline bool IsTieEnd(const T& n) {
    return n.btAttr4 & 0x08;
}
// A tie end takes precedence over a tie start.
template <class T> inline bool IsTieStart(const T& n) {
    return !(n.btAttr4 & 0x08) && (n.btAttr4 & 0x10);
}
// The tie-start bit alone, also on a note that ends a tie: such a note passes its alteration on.
template <class T> inline bool HasTieStartBit(const T& n) {
    return n.btAttr4 & 0x10;
}
template <class T> inline bool IsAccent(const T& n) {
    return n.btAttr4 & 0x20;
}

template <class T> inline int SlurCode(const T& n) {
    return n.btAttr5 & 0x03;
}
template <class T> inline bool IsTenuto(const T& n) {
    return n.btAttr5 & 0x04;
}
template <class T> inline bool IsGrace(const T& n) {
    return n.btAttr5 & 0x20;
}
template <class T> inline bool HasTieDirection(const T& n) {
    return n.btAttr5 & 0x40;
}
template <class T> inline bool HasSlurDirection(const T& n) {
    return n.btAttr5 & 0x80;
}

template <class T> inline int AccidentalCode(const T& n) {
    return n.btAttr7 & 0x07;
}
template <class T> inline bool IsTieBelow(const T& n) {
    return n.btAttr7 & 0x08;
}
// A stem length byte follows the record; the bit means this only in files from 2.00 on.
template <class T> inline bool HasStemLengthByte(const T& n) {
    return n.btAttr7 & 0x40;
}
