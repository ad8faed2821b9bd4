// A picture pane: draws picture resource mPICTid (a PNG) at its frame's
// top-left corner at the picture's own size; nothing when it is missing.
#pragma once

#include "platform/powerplant/LView.h"

class LPicture : public LView {
public:
    static constexpr ClassIDT class_ID = FourCC("pict");

    LPicture(const SPaneInfo& info, const SViewInfo& viewInfo, ResIDT pictureID);
    explicit LPicture(LStream* stream);
    LPicture(const LPicture& original) = default;

    ResIDT GetPictureID() const { return mPICTid; }
    void SetPictureID(ResIDT id);

protected:
    void DrawSelf() override;

private:
    ResIDT mPICTid = 0;
};
