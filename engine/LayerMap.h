// The note map that one slot gives a channel on a program change, prepared
// when a load ends so that the change inside the render call only fills the
// channel's tables. It is kept as runs: key by key, the velocities that share
// the same layers of zones. Instruments cover their keys and velocities in
// few rectangles, so a slot's runs take a few kilobytes where a whole map
// would take 147 KB (in every engine of the process).
#pragma once

#include <memory>

#include "engine/EngineTypes.h"

struct TLayerRun {
    UInt16 zone[kMaxLayers];  // those beyond layers are never read
    UInt8 key;
    UInt8 firstVelocity;
    UInt8 lastVelocity;
    SInt8 layers;             // 1..4
};

struct TSlotLayerMap {
    std::unique_ptr<TLayerRun[]> runs;
    int count = 0;
};
