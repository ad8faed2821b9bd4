// Attachments that layouts may name. On this system they carry no behaviour
// of their own: keys that scroll, background colours and undo are handled by
// the views, windows and commanders themselves. They exist so that layouts
// and class registrations naming them build.
#pragma once

#include "platform/powerplant/LView.h"

class LKeyScrollAttachment : public LAttachment {
public:
    static constexpr ClassIDT class_ID = FourCC("ksca");
    explicit LKeyScrollAttachment(LStream*) {}
};

class LColorEraseAttachment : public LAttachment {
public:
    static constexpr ClassIDT class_ID = FourCC("cers");
    explicit LColorEraseAttachment(LStream*) {}
};

class LUndoer : public LAttachment {
public:
    static constexpr ClassIDT class_ID = FourCC("undo");
    explicit LUndoer(LStream*) {}
};
