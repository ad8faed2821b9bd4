// An edit field: a pane and commander holding a line (or, with word wrap, a
// few lines) of text in a TextEdit record. A click makes it the target;
// typed keys edit the text up to its maximum length and through its key
// filter; Return, Enter, Tab and Escape go on up the chain. Cut, copy, paste,
// clear and select all work on the selection. SetDescriptor never broadcasts.
#pragma once

#include <string>

#include "platform/powerplant/LBroadcaster.h"
#include "platform/powerplant/LCommander.h"
#include "platform/powerplant/LPane.h"
#include "platform/powerplant/LPeriodical.h"
#include "platform/powerplant/TextEdit.h"

// Key filters: what a field accepts.
enum EKeyFilter : UInt8 { keyFilter_None, keyFilter_Integer, keyFilter_NegativeInteger, keyFilter_PrintingChar };

class LEditField : public LPane, public LCommander, public LPeriodical {
public:
    static constexpr ClassIDT class_ID = FourCC("edit");

    LEditField(const SPaneInfo& info, ConstStr255Param text, ResIDT textTraitsID, SInt16 maxChars, bool hasBox,
               bool wordWrap, EKeyFilter keyFilter, LCommander* super);
    explicit LEditField(LStream* stream);  // supercommander: the default commander
    LEditField(const LEditField& original);
    ~LEditField() override;

    StringPtr GetDescriptor(Str255 outText) const override;
    void SetDescriptor(ConstStr255Param text) override;
    SInt32 GetValue() const override;        // the text as a number
    void SetValue(SInt32 value) override;    // the number as text
    std::string GetText() const;

    virtual void SetTextTraitsID(ResIDT id);
    ResIDT GetTextTraitsID() const { return mTextTraitsID; }
    SInt16 GetMaxChars() const { return mMaxChars; }
    void SetMaxChars(SInt16 maxChars) { mMaxChars = maxChars; }
    void SetKeyFilter(EKeyFilter filter) { mKeyFilter = filter; }
    virtual void SelectAll();
    virtual void AlignTextEditRects();
    TEHandle GetMacTEH() const { return mTextEditH; }

    bool HandleKeyPress(const EventRecord& event) override;
    bool ObeyCommand(CommandT command, void* param) override;
    void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                           Str255 outName) override;
    void SpendTime(const EventRecord& event) override;  // caret
    void ResizeFrameTo(SInt16 width, SInt16 height, bool refresh) override;
    void PlaceInSuperImageAt(SInt32 h, SInt32 v, bool refresh) override;

protected:
    void ClickSelf(const SMouseDownEvent& event) override;
    void DrawSelf() override;
    void BeTarget() override;
    void DontBeTarget() override;
    void AdjustMouseSelf(Point portMouse, const EventRecord& event) override;
    // Whether the filter lets the key in (editing keys always pass).
    virtual bool KeyPassesFilter(char key) const;
    // Called after typing changed the text (LEditText broadcasts).
    virtual void UserChangedText() {}

    TEHandle mTextEditH = nullptr;
    EKeyFilter mKeyFilter = keyFilter_None;
    SInt16 mMaxChars = 255;
    ResIDT mTextTraitsID = 0;
    bool mHasBox = true;
    bool mHasWordWrap = false;

private:
    void InitTextEdit(const std::string& text);
    UInt32 mLastBlink = 0;
};

// An edit field that broadcasts its value message when the user changes the
// text (typing, cut, paste, clear); the parameter points to the field.
class LEditText : public LEditField, public LBroadcaster {
public:
    static constexpr ClassIDT class_ID = FourCC("etxt");
    using LEditField::LEditField;
    explicit LEditText(LStream* stream);
    MessageT GetValueMessage() const { return mValueMessage; }
    void SetValueMessage(MessageT message) { mValueMessage = message; }

protected:
    void UserChangedText() override;

private:
    MessageT mValueMessage = msg_Nothing;
};
