/*
 * On the first failed allocation, the installed new handler frees the reserve and lets operator
 * new retry. On the next failure it puts back the previous handler and throws bad_alloc. Only the
 * most recently made zone is the one used.
 */
#include "platform/powerplant/LGrowZone.h"

#include <new>

namespace {
LGrowZone* gGrowZone = nullptr;
std::new_handler gPreviousHandler = nullptr;

// When an allocation fails, give back the reserve once and let it retry.
void GiveBackReserve() {
    if (gGrowZone && gGrowZone->UseLocalReserve()) return;
    std::set_new_handler(gPreviousHandler);
    throw std::bad_alloc();
}
}  // namespace

LGrowZone::LGrowZone(SInt32 reserveSize)
    : mReserve(new char[static_cast<std::size_t>(reserveSize > 0 ? reserveSize : 0)]) {
    gGrowZone = this;
    gPreviousHandler = std::set_new_handler(&GiveBackReserve);
}

LGrowZone::~LGrowZone() {
    // Only the active zone restores the handler, so destroying an older zone does not remove a
    // newer zone's handler.
    if (gGrowZone == this) {
        gGrowZone = nullptr;
        std::set_new_handler(gPreviousHandler);
    }
}

LGrowZone* LGrowZone::GetGrowZone() { return gGrowZone; }

bool LGrowZone::UseLocalReserve() {
    if (!mReserve) return false;
    // Once freed, the reserve stays gone, so MemoryIsLow turns true and the next call returns
    // false.
    mReserve.reset();
    return true;
}
