// Where the voices' filters keep their coefficients and histories: sixteen
// filters to a group, each field of the group's filters side by side, so
// that the render loads and stores a field of sixteen filters as one vector.
#pragma once

#include "engine/SystemLimits.h"

constexpr int kFilterGroupLanes = 16;

// A filter's fields in its lane: the coefficients (the biquad's divided by
// a0), the gain applied before them, and the last two inputs and outputs.
enum FilterField : int {
    kFilterNb0,
    kFilterNb1,
    kFilterNb2,
    kFilterNa1,
    kFilterNa2,
    kFilterGain,
    kFilterX1,
    kFilterX2,
    kFilterY1,
    kFilterY2,
    kFilterFields
};

struct alignas(64) TFilterGroup {
    float field[kFilterFields][kFilterGroupLanes];
};

// An engine's groups hold both sides of every voice: voice v's side s in
// lane 2 (v mod 8) + s of group v / 8, the two sides side by side as the
// render mixes them (even lanes left, odd lanes right).
constexpr int kVoicesPerFilterGroup = kFilterGroupLanes / 2;
constexpr int kFilterGroups = kVoices / kVoicesPerFilterGroup;
static_assert(kVoices % kVoicesPerFilterGroup == 0, "the voices fill whole filter groups");

inline int FilterGroupOf(int voice) {
    return voice / kVoicesPerFilterGroup;
}

inline int FilterLaneOf(int voice, int side) {
    return 2 * (voice % kVoicesPerFilterGroup) + side;
}
