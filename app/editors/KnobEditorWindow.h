// The window of the filter and LFO editors: a record of the current
// instrument on an on/off group box and a row of knobs (KnobRecordFields.h).
// The editors differ only in their record, its knobs, the window's messages
// and their place in the lower row of editors; each is a thin use of this.
#pragma once

#include <span>

#include "app/editors/CDRFloatingWindow.h"
#include "app/editors/KnobRecordFields.h"
#include "app/editors/WindowPlaces.h"

// The messages of one editor's window.
struct KnobEditorCommands {
    CommandT control1;  // a control of the layout changed
    CommandT control2;
    CommandT changed;   // sent up to the application once the user changed the record
    CommandT closed;    // sent up when the window goes
};

template <class Packet>
class TKnobEditorWindow : public CDRFloatingWindow {
public:
    static constexpr PaneIDT kOnBox = 16;

    ~TKnobEditorWindow() override {
        try {
            ObeyCommand(mCommands.closed, nullptr);
        } catch (...) {
        }
    }

    bool ObeyCommand(CommandT command, void* param) override {
        if (command == mCommands.control1 || command == mCommands.control2)
            return SendChanged(mReady, mCommands.changed);
        return CDRFloatingWindow::ObeyCommand(command, param);
    }

    Boolean IsReady() const { return mReady; }

protected:
    // placeFromRight: 0 opens at the desktop's right edge, 1 just left of that
    // place (the editors of the row are as wide), and so on.
    TKnobEditorWindow(LStream* stream, std::span<const KnobField<Packet>> knobs, KnobEditorCommands commands,
                      SInt32 placeFromRight)
        : CDRFloatingWindow(stream), mKnobs(knobs), mCommands(commands), mPlaceFromRight(placeFromRight) {}

    void FinishCreateSelf() override {
        mReady = false;
        FindPaneAs<LCheckBoxGroupBox>(*this, kOnBox).SetValue(1);
        SetKnobRanges<Packet>(*this, mKnobs);
        const Rect desktop = DesktopBounds();
        const SInt32 width = WindowWidth(*this);
        PlaceAt(desktop.right - (mPlaceFromRight + 1) * width - mPlaceFromRight * windowplaces::kGap,
                windowplaces::kLowerRowTop);
        CStdWindow::FinishCreateSelf();
        mReady = true;
    }

    // The record shown; null disables the window (no current instrument).
    void ShowRecord(const Packet* record) {
        if (record == nullptr) {
            EnableWindow(false);
            return;
        }
        EnableWindow(true);
        mRecord = *record;
        mReady = false;
        ShowKnobRecord<Packet>(*this, kOnBox, mKnobs, mRecord);
        mReady = true;
    }

    // The record as the controls hold it.
    void ReadRecord(Packet* out) {
        ReadKnobRecord<Packet>(*this, kOnBox, mKnobs, mRecord);
        if (out != nullptr) *out = mRecord;
    }

private:
    std::span<const KnobField<Packet>> mKnobs;
    KnobEditorCommands mCommands;
    SInt32 mPlaceFromRight;
    Packet mRecord;
    Boolean mReady = false;
};
