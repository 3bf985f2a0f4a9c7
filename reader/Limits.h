#pragma once
// Bounds that keep damaged or hostile files from exhausting the stack, the disk or memory.
// Each is far beyond anything a real score needs.

#include <cstddef>
#include <cstdint>

// Chords whose members are chords themselves: real scores never nest them.
constexpr int kMaxChordDepth = 4;
// Containers inside containers.
constexpr int kMaxContainerDepth = 4;
// Inflated size of one container: more than ten times the largest real score. The model holds
// about ten bytes per byte of tiny records, so this also bounds memory.
constexpr int64_t kMaxInflatedSize = int64_t(64) << 20;
// Bytes kept of one string: the rest, up to its terminator, is read and dropped.
constexpr size_t kMaxStringBytes = 64 * 1024;
// What the model of one score may hold (counted as it is read, see ModelBudget.h): a score of a
// million objects, ten times the largest real ones, and far from a 1 GiB address space.
constexpr int64_t kMaxModelBytes = int64_t(256) << 20;
// Compressed bytes of one container, all of which are read: empty blocks inflate to nothing, so
// a stream that stays within kMaxInflatedSize may be of any length. This bounds the memory that
// holds it (and keeps its length within what the inflaters count).
constexpr int64_t kMaxCompressedSize = int64_t(1) << 30;
