// A popup menu of consecutive integers: item n stands for first + n - 1.
#pragma once

#include "platform/powerplant/LPopupButton.h"

class CIntegerPopupMenu : public LPopupButton {
public:
    static constexpr ClassIDT class_ID = FourCC("PuIn");

    explicit CIntegerPopupMenu(LStream* stream);

    // Replaces the items by first..last in ascending order (none when first >
    // last); a minus sign shows as an en dash.
    void SetRange(SInt32 last, SInt32 first);
};
