/*
 * Applies one parameter change to a range of an instrument's rows. The setting is either an
 * absolute value or a percentage scale, and the result is clamped to the kind's bounds. The row,
 * mode, kind and value popups send commands to ObeyCommand, which stores them in the window's
 * state. A mode change re-runs the kind command, and a kind change rebuilds the value popup and
 * re-runs the value command, so mValue always matches the current popups. Apply reads the
 * instrument from the supercommander, writes the rows and then updates each row.
 */
#include "app/editors/CQuickSetInstWindow.h"

#include <algorithm>
#include <memory>

#include "app/editors/CIntegerPopupMenu.h"
#include "foundation/windows/CError.h"
#include "model/DRInst.h"
#include "platform/carbon/LException.h"
#include "platform/powerplant/LCaption.h"
#include "platform/powerplant/LPopupButton.h"

namespace {
enum : PaneIDT {
    kFirstRowPopup = 11,
    kLastRowPopup = 12,
    kModePopup = 13,
    kKindPopup = 14,
    kToByText = 15,
    kValuePopup = 16,
    kPercentText = 17,
};

struct KindBounds {
    SInt32 minimum, maximum;
};
// One entry per kind, in order from kind 1 to 15. Kind 4 (pan) is shown as -64 to 63.
constexpr KindBounds kBounds[CQuickSetInstWindow::kKindCount] = {
    {1, 127}, {1, 127}, {1, 127}, {-64, 63}, {1, 127}, {1, 127}, {0, 127},  {0, 127},
    {-2400, 2400}, {0, 1}, {0, 9900}, {0, 9900}, {0, 9900}, {0, 100}, {0, 9900},
};

// A missing parameter reads as 0.
SInt32 ParamOf(void* param) { return param != nullptr ? *static_cast<SInt32*>(param) : 0; }

// The row's value of a kind in the envelope record (kinds 10 to 15).
SInt32* EnvelopeField(TimeEnvelope& env, SInt32 kind) {
    switch (kind) {
        case 11: return &env.attack;
        case 12: return &env.hold;
        case 13: return &env.decay;
        case 14: return &env.sustain;
        case 15: return &env.release;
        default: return nullptr;
    }
}

SInt32 RowValue(const DRInst& inst, int row, SInt32 kind) {
    switch (kind) {
        case 1: return inst.GetLoNote(row);
        case 2: return inst.GetHiNote(row);
        case 3: return inst.GetPitch(row);
        // Pan is stored as 0 to 127 and shown centred on 0. StoreRowValue adds the 64 back.
        case 4: return inst.GetPan(row) - 64;
        case 5: return inst.GetMinVel(row);
        case 6: return inst.GetMaxVel(row);
        case 7: return inst.GetGroup(row);
        // Kind 8 and any kind not listed read the level.
        default: return inst.GetLevel(row);
    }
}

void StoreRowValue(DRInst& inst, int row, SInt32 kind, SInt32 v) {
    switch (kind) {
        case 1: inst.SetLoNote(row, static_cast<SInt16>(v)); break;
        case 2: inst.SetHiNote(row, static_cast<SInt16>(v)); break;
        case 3: inst.SetPitch(row, static_cast<SInt8>(v)); break;
        case 4: inst.SetPan(row, static_cast<SInt8>(v + 64)); break;
        case 5: inst.SetMinVel(row, static_cast<SInt8>(v)); break;
        case 6: inst.SetMaxVel(row, static_cast<SInt8>(v)); break;
        case 7: inst.SetGroup(row, static_cast<SInt8>(v)); break;
        default: inst.SetLevel(row, static_cast<SInt8>(v)); break;
    }
}
}  // namespace

// Kinds outside 1 to 15 are clamped to the nearest end, so the table index is always 0 to 14.
SInt32 CQuickSetInstWindow::KindMinimum(SInt32 kind) { return kBounds[std::clamp<SInt32>(kind, 1, kKindCount) - 1].minimum; }

SInt32 CQuickSetInstWindow::KindMaximum(SInt32 kind) { return kBounds[std::clamp<SInt32>(kind, 1, kKindCount) - 1].maximum; }

CQuickSetInstWindow::CQuickSetInstWindow(LStream* stream) : CStdWindow(stream) {}

LPopupButton* CQuickSetInstWindow::RequirePopup(PaneIDT id) {
    auto* popup = dynamic_cast<LPopupButton*>(FindPaneByID(id));
    ThrowIfNil_(popup);
    return popup;
}

CIntegerPopupMenu* CQuickSetInstWindow::RequireIntegerPopup(PaneIDT id) {
    auto* popup = dynamic_cast<CIntegerPopupMenu*>(FindPaneByID(id));
    ThrowIfNil_(popup);
    return popup;
}

DRInst* CQuickSetInstWindow::RequireInstrument() {
    auto* inst = dynamic_cast<DRInst*>(GetSuperCommander());
    ThrowIfNil_(inst);
    return inst;
}

void CQuickSetInstWindow::FinishCreateSelf() {
    CStdWindow::FinishCreateSelf();
    const SInt32 rows = RequireInstrument()->GetNumRows();
    for (PaneIDT id : {kFirstRowPopup, kLastRowPopup}) {
        CIntegerPopupMenu* popup = RequireIntegerPopup(id);
        // SetRange takes the last item first, so the row popups list 1 to the instrument's row
        // count.
        popup->SetRange(rows, 1);
        popup->SetValue(1);
    }
    ThrowIfNil_(dynamic_cast<LCaption*>(FindPaneByID(kToByText)));
    ThrowIfNil_(dynamic_cast<LCaption*>(FindPaneByID(kPercentText)));
    RequireIntegerPopup(kValuePopup);
    mFirstRow = mLastRow = 1;
    // The mode and kind are set to differ from the popups on purpose, so the commands below run
    // and rebuild the captions and the value popup.
    mMode = kModeScale;
    mKind = 2;
    RequirePopup(kModePopup)->SetValue(1);
    RequirePopup(kKindPopup)->SetValue(1);
    // The popups broadcast only on a change: the state follows them either way.
    SInt32 one = 1;
    if (mMode != kModeSet) ObeyCommand(cmd_QuickSetMode, &one);
    if (mKind != 1) ObeyCommand(cmd_QuickSetKind, &one);
}

bool CQuickSetInstWindow::ObeyCommand(CommandT command, void* param) {
    switch (command) {
        case cmd_QuickSetFirstRow: mFirstRow = ParamOf(param); return true;
        case cmd_QuickSetLastRow: mLastRow = ParamOf(param); return true;
        case cmd_QuickSetMode: {
            mMode = ParamOf(param);
            FindPaneByID(kToByText)->SetDescriptor(mMode == kModeSet ? "to"_p : "by"_p);
            LPane* percent = FindPaneByID(kPercentText);
            // The percent sign is shown only when scaling.
            mMode == kModeSet ? percent->Hide() : percent->Show();
            SInt32 kind = mKind;
            ObeyCommand(cmd_QuickSetKind, &kind);
            return true;
        }
        case cmd_QuickSetKind: {
            mKind = std::clamp<SInt32>(ParamOf(param), 1, kKindCount);
            CIntegerPopupMenu* value = RequireIntegerPopup(kValuePopup);
            if (mMode == kModeSet) {
                // In set mode, the items run from the kind's minimum to its maximum. For pan, item
                // 1 is -64.
                value->SetRange(KindMaximum(mKind), KindMinimum(mKind));
                value->SetValue(1);
            } else {
                value->SetRange(200, 0);
                // In scale mode the items are 0 to 200 percent, and item 101 is 100 percent, which
                // leaves values unchanged.
                value->SetValue(101);
            }
            SInt32 item = value->GetValue();
            ObeyCommand(cmd_QuickSetValue, &item);
            return true;
        }
        case cmd_QuickSetValue: {
            const SInt32 item = ParamOf(param);
            // Turns the item back into a value. In set mode for pan, item 65 gives 65 - 64 - 1 =
            // 0. In scale mode, item 51 gives 50 percent.
            mValue = mMode == kModeSet ? item + KindMinimum(mKind) - 1 : item - 1;
            return true;
        }
        case cmd_QuickSetApply: Apply(); return true;
        case cmd_QuickSetClose: AttemptClose(); return true;
        default: return CStdWindow::ObeyCommand(command, param);
    }
}

void CQuickSetInstWindow::Apply() {
    DRInst* inst = RequireInstrument();
    if (mKind == kKindEnvelopeOn && mMode == kModeScale) {
        CError::DoError("Use envelope setting can not be used with a scale command."_p);
        return;
    }
    // Converts the 1-based popup rows to 0-based indices and limits the last one to the rows
    // present. A first row after the last row changes nothing.
    const SInt32 first = std::max<SInt32>(mFirstRow, 1) - 1;
    const SInt32 last = std::min<SInt32>(mLastRow, inst->GetNumRows()) - 1;
    if (first > last) return;
    auto result = [this](SInt32 old) {
        // The product is formed in 64 bits. Scaling 80 by 50 percent gives 40, and the kind's
        // bounds then clamp the result.
        const SInt64 v = mMode == kModeScale ? static_cast<SInt64>(old) * mValue / 100 : mValue;
        return static_cast<SInt32>(std::clamp<SInt64>(v, KindMinimum(mKind), KindMaximum(mKind)));
    };
    // The tuning and envelope records are copied out and back once for the range.
    if (mKind == kKindTuning) {
        auto tuning = std::make_unique<TuningPacket>();
        inst->GetTuning(tuning.get());
        for (SInt32 r = first; r <= last; ++r) tuning->sampleTuning[r] = result(tuning->sampleTuning[r]);
        inst->SetTuning(tuning.get());
    } else if (mKind >= kKindEnvelopeOn) {
        auto envelope = std::make_unique<EnvelopeWindowPacket>();
        inst->GetEnvelope(envelope.get());
        for (SInt32 r = first; r <= last; ++r) {
            TimeEnvelope& env = envelope->envelopes.rows[r];
            // Kinds 11 to 15 map to a time field. Kind 10 has no field and sets the on flag, which
            // its bounds keep to 0 or 1.
            if (SInt32* field = EnvelopeField(env, mKind))
                *field = result(*field);
            else
                env.on = static_cast<UInt8>(result(env.on));
        }
        inst->SetEnvelope(envelope.get());
    } else {
        for (SInt32 r = first; r <= last; ++r) StoreRowValue(*inst, r, mKind, result(RowValue(*inst, r, mKind)));
    }
    // Each changed row is updated, whichever record held its value.
    for (SInt32 r = first; r <= last; ++r) inst->UpdateRow(r);
}
