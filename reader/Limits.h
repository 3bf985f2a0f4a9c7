#pragma once
// Bounds that keep damaged or hostile files from exhausting the stack, the disk or memory.
// Each is far beyond anything a real score needs.

#include <cstdint>

// Chords whose members are chords themselves: real scores never nest them.
constexpr int kMaxChordDepth = 4;
// Containers inside containers.
constexpr int kMaxContainerDepth = 4;
// Inflated size of one container.
constexpr int64_t kMaxInflatedSize = int64_t(256) << 20;
