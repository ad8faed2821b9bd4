// A one-line edit field for tables of thousands of cells: only the field
// being edited uses its TextEdit record; every other field keeps its text in
// a string of its own and draws it with one text call. Line breaks are never
// computed. Everything else is the framework edit field's behaviour.
#pragma once

#include "platform/powerplant/LEditField.h"

class LFastEditField : public LEditField {
public:
    static constexpr ClassIDT class_ID = FourCC("fedt");

    explicit LFastEditField(LStream* stream);
    LFastEditField(const SPaneInfo& info, ConstStr255Param text, ResIDT textTraitsID, SInt16 maxChars,
                   bool hasBox, EKeyFilter keyFilter, LCommander* super);
    // Takes the original's pane information, traits, limits, flags and text
    // (the template cell of a table row); not inside any view yet.
    LFastEditField(const LFastEditField& original);

    // The TextEdit text (at most 255 bytes) while the target, else the kept text.
    StringPtr GetDescriptor(Str255 outText) const override;
    // Keeps the text; the TextEdit record follows only while the target.
    void SetDescriptor(ConstStr255Param text) override;

protected:
    void DrawSelf() override;
    void BeTarget() override;
    void DontBeTarget() override;

    Str255 mText{};
};
