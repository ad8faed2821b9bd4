// A tab group: a view and commander whose Tab key moves the target to the
// next edit field inside it (shift-Tab: the previous one), wrapping around.
#pragma once

#include "platform/powerplant/LCommander.h"
#include "platform/powerplant/LView.h"

class LTabGroup : public LView, public LCommander {
public:
    static constexpr ClassIDT class_ID = FourCC("tabg");

    explicit LTabGroup(LStream* stream);
    bool HandleKeyPress(const EventRecord& event) override;
};
