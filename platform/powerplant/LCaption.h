// Text panes. LCaption shows one text in its text traits; LStaticText is the
// same with word wrap. Setting the text redraws and never broadcasts.
#pragma once

#include <string>

#include "platform/powerplant/LPane.h"

class LCaption : public LPane {
public:
    static constexpr ClassIDT class_ID = FourCC("capt");

    LCaption(const SPaneInfo& info, ConstStr255Param text, ResIDT textTraitsID);
    explicit LCaption(LStream* stream);
    LCaption(const LCaption& original) = default;

    StringPtr GetDescriptor(Str255 outText) const override;
    void SetDescriptor(ConstStr255Param text) override;
    const std::string& GetText() const { return mText; }
    ResIDT GetTextTraitsID() const { return mTextTraitsID; }
    virtual void SetTextTraitsID(ResIDT id);

protected:
    void DrawSelf() override;
    virtual bool WrapsText() const { return false; }

    std::string mText;
    ResIDT mTextTraitsID = 0;
};

class LStaticText : public LCaption {
public:
    static constexpr ClassIDT class_ID = FourCC("stxt");
    using LCaption::LCaption;
    LStaticText(const LStaticText& original) = default;

protected:
    bool WrapsText() const override { return true; }
};
