// The note map that one slot gives a channel on a program change, prepared
// when a load ends so that the change inside the render call only copies it.
#pragma once

#include "engine/EngineTypes.h"

struct TSlotLayerMap {
    UInt16 zone[kKeys][kVelocities][kMaxLayers];
    SInt8 layers[kKeys][kVelocities];
};
