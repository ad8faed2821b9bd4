// The filter and LFO editors show a record of 32-bit words on an on/off group
// box and a row of knobs (any control with a range): each knob edits one word
// within its range; the words without a control pass through unchanged.
#pragma once

#include <span>

#include "app/editors/EditorPanes.h"
#include "platform/powerplant/LCheckBoxGroupBox.h"
#include "platform/powerplant/LControl.h"

template <class Packet>
struct KnobField {
    PaneIDT pane;
    SInt32 Packet::*word;
    SInt32 minimum;
    SInt32 maximum;
};

template <class Packet>
void SetKnobRanges(LView& window, std::span<const KnobField<Packet>> fields) {
    for (const KnobField<Packet>& field : fields) {
        LControl& knob = FindPaneAs<LControl>(window, field.pane);
        knob.SetMinValue(field.minimum);
        knob.SetMaxValue(field.maximum);
    }
}

// The on flag lives in the first byte of word 0; any non-zero byte is on.
template <class Packet>
void ShowKnobRecord(LView& window, PaneIDT onBox, std::span<const KnobField<Packet>> fields, const Packet& record) {
    FindPaneAs<LCheckBoxGroupBox>(window, onBox).SetValue(record.on != 0 ? 1 : 0);
    for (const KnobField<Packet>& field : fields) FindPaneAs<LControl>(window, field.pane).SetValue(record.*field.word);
}

// The controls' ranges bound the values; the flag is read back as 0 or 1.
template <class Packet>
void ReadKnobRecord(LView& window, PaneIDT onBox, std::span<const KnobField<Packet>> fields, Packet& record) {
    record.on = FindPaneAs<LCheckBoxGroupBox>(window, onBox).GetValue() == 1 ? 1 : 0;
    for (const KnobField<Packet>& field : fields)
        record.*field.word = FindPaneAs<LControl>(window, field.pane).GetValue();
}
