// A low-memory reserve: a block held from start-up that is given back when an
// allocation fails, so that the program can still report the failure.
#pragma once

#include <memory>

#include "platform/carbon/MacTypes.h"

class LGrowZone {
public:
    explicit LGrowZone(SInt32 reserveSize);
    ~LGrowZone();
    LGrowZone(const LGrowZone&) = delete;
    LGrowZone& operator=(const LGrowZone&) = delete;

    static LGrowZone* GetGrowZone();
    // Frees the reserve (the new handler calls it once); true when there was one.
    bool UseLocalReserve();
    bool MemoryIsLow() const { return !mReserve; }

private:
    std::unique_ptr<char[]> mReserve;
};
