/*
 * Describes the envelope, filter, LFO and tuning editors, the MIDI input window, the preferences
 * dialog, the on-screen keyboard and the About box as layout data. Each layout gives a window
 * class, title, bounds and kind, then panes with IDs, positions, sizes, titles, messages and
 * nested sub-panes. Small helpers build the repeated pieces: captions, boxed number fields, knob
 * columns, envelope field columns and numbered popup items. The layouts are namespace-scope
 * constants built at static initialisation; RegisterEditorLayouts hands each to
 * ULayouts::Register.
 */
#include "app/resources/EditorLayouts.h"

#include <string>
#include <vector>

#include "app/DeviceMenus.h"
#include "app/editors/CAboutWindow.h"
#include "app/editors/CDorvuPreferencesWindow.h"
#include "app/editors/CEnvelopeView.h"
#include "app/editors/CEnvelopeWindow.h"
#include "app/editors/CFilterWindow.h"
#include "app/editors/CIntegerPopupMenu.h"
#include "app/editors/CKeyboard.h"
#include "app/editors/CKeyboardWindow.h"
#include "app/editors/CLFOWindow.h"
#include "app/editors/CMidiInputWindow.h"
#include "app/editors/CRoundSliderSmall.h"
#include "app/editors/CTextControl.h"
#include "app/editors/CTuningWindow.h"
#include "platform/powerplant/LCaption.h"
#include "platform/powerplant/LCheckBox.h"
#include "platform/powerplant/LCheckBoxGroupBox.h"
#include "platform/powerplant/LEditField.h"
#include "platform/powerplant/LPicture.h"
#include "platform/powerplant/LPopupButton.h"
#include "platform/powerplant/LRadioButton.h"
#include "platform/powerplant/LSlider.h"
#include "platform/powerplant/LStdButton.h"
#include "platform/powerplant/Layout.h"

namespace {

// Side of the square round-slider panes; Knob centres one in its 56-pixel column (10 + 36 + 10),
// and the envelope editor's velocity and balance knobs use it too.
constexpr SInt16 kKnobSize = 36;

// A label 16 pixels high with pane ID 0, so every caption in a layout shares that ID; only text,
// place and width vary.
SLayoutPane Caption(const std::string& text, SInt32 left, SInt32 top, SInt16 width) {
    return LayoutPane(LCaption::class_ID, 0, left, top, width, 16).Title(text);
}

// A typed number: a boxed field of digits and minus sign.
SLayoutPane NumberField(PaneIDT id, SInt32 left, SInt32 top, MessageT message) {
    // Fixed at 56 by 20 with room for 6 characters, such as "-12345"; the key filter goes in as
    // the Extra value, and the box flag is added to layout_Default.
    return LayoutPane(LEditText::class_ID, id, left, top, 56, 20)
        .Message(message)
        .MaxChars(6)
        .Extra(keyFilter_NegativeInteger)
        .Flags(layout_Default | layout_HasBox);
}

// A knob with its label above and its number field below, in a column 56 pixels wide.
std::vector<SLayoutPane> Knob(PaneIDT id, PaneIDT textID, const std::string& label, SInt32 left, SInt32 top,
                              MessageT message) {
    // From the top: caption at top, knob at top + 18, field at top + 58, 4 pixels under the knob's
    // bottom at top + 54. The field is 50 wide, inset 2, and its PaneIDs name the knob's ID; every
    // knob made here gets Values 0, 0, 100.
    return {Caption(label, left, top, 56),
            LayoutPane(CRoundSliderSmall::class_ID, id, left + 10, top + 18, kKnobSize, kKnobSize)
                .Values(0, 0, 100)
                .Message(message),
            LayoutPane(CTextControl::class_ID, textID, left + 2, top + 58, 50, 20)
                .MaxChars(6)
                .Extra(keyFilter_NegativeInteger)
                .Flags(layout_Default | layout_HasBox)
                .PaneIDs({id})};
}

// Concatenates the groups in order into one flat list for Sub; no groups gives an empty list.
std::vector<SLayoutPane> Joined(std::vector<std::vector<SLayoutPane>> groups) {
    std::vector<SLayoutPane> all;
    for (auto& group : groups) all.insert(all.end(), group.begin(), group.end());
    return all;
}

// The five fields of one envelope in a column: attack, hold, decay, sustain, release.
std::vector<SLayoutPane> EnvelopeFields(PaneIDT firstID, MessageT firstMessage) {
    // Used twice by the envelope editor: the all-samples group from kGlobalAttack with messages
    // 1243 to 1247, the per-sample group from kRowAttack with 1248 to 1252, IDs and messages
    // following the label order.
    const char* labels[] = {"Attack", "Hold", "Decay", "Sustain %", "Release"};
    std::vector<SLayoutPane> panes;
    for (int i = 0; i < 5; ++i) {
        // Rows 24 apart with tops 22, 46, 70, 94, 118, so the last field ends at 138, inside the
        // 148-high group box; each caption sits 2 pixels lower than its field.
        const SInt32 top = 22 + i * 24;
        panes.push_back(Caption(labels[i], 10, top + 2, 80));
        panes.push_back(NumberField(static_cast<PaneIDT>(firstID + i), 100, top, static_cast<MessageT>(firstMessage + i)));
    }
    return panes;
}

// One item per integer from first to last inclusive, with the unit appended; first greater than
// last gives none. A negative number is the byte sequence in the literal followed by its
// magnitude, so Numbers(-48, 48) yields 97 items.
std::vector<std::string> Numbers(int first, int last, const std::string& unit = "") {
    std::vector<std::string> items;
    for (int n = first; n <= last; ++n)
        items.push_back((n < 0 ? "\xE2\x80\x93" + std::to_string(-n) : std::to_string(n)) + unit);
    return items;
}

// --- Envelope editor ---
const SLayout kEnvelopeLayout(
    CEnvelopeWindow::kLayoutID,
    LayoutWindow(CEnvelopeWindow::class_ID, "Amplitude Envelope", Rect{60, 300, 450, 740})
        .Kind(PP::WindowKind::Floating),
    {LayoutPane(LRadioButton::class_ID, 1, 10, 10, 200, 18).Title("One envelope per sample").Message(1241),
     LayoutPane(LRadioButton::class_ID, 2, 225, 10, 205, 18).Title("One envelope for all samples").Message(1242),
     LayoutPane(LRadioGroup::class_ID, 0, 0, 0, 0, 0).PaneIDs({1, 2}),
     LayoutPane(LView::class_ID, 14, 225, 34, 205, 176)
         .Sub({LayoutPane(LCheckBoxGroupBox::class_ID, 16, 0, 28, 205, 148)
                   .Title("Envelope for all samples")
                   .Message(1257)
                   .Sub(EnvelopeFields(CEnvelopeWindow::kGlobalAttack, 1243))}),
     LayoutPane(LView::class_ID, 13, 10, 34, 205, 176)
         .Sub({Caption("Sample", 0, 4, 60),
               LayoutPane(CIntegerPopupMenu::class_ID, 15, 64, 0, 100, 22).Message(1256),
               LayoutPane(LCheckBoxGroupBox::class_ID, 17, 0, 28, 205, 148)
                   .Title("Envelope of this sample")
                   .Message(1258)
                   .Sub(EnvelopeFields(CEnvelopeWindow::kRowAttack, 1248))}),
     LayoutPane(CEnvelopeView::class_ID, 20, 10, 218, 420, 90)
         .Sub({LayoutPane(LStaticText::class_ID, CEnvelopeView::kOffText, 150, 30, 120, 16).Title("Envelope off")}),
     Caption("Velocity", 14, 322, 60),
     LayoutPane(CRoundSliderSmall::class_ID, 23, 80, 316, kKnobSize, kKnobSize).Values(0, -100, 100).Message(1322),
     LayoutPane(CTextControl::class_ID, 30, 124, 324, 50, 20)
         .MaxChars(5)
         .Extra(keyFilter_NegativeInteger)
         .Flags(layout_Default | layout_HasBox)
         .PaneIDs({23}),
     Caption("Balance", 200, 322, 60),
     LayoutPane(CRoundSliderSmall::class_ID, 24, 262, 316, kKnobSize, kKnobSize).Values(0, -100, 100).Message(1323),
     LayoutPane(CTextControl::class_ID, 31, 306, 324, 50, 20)
         .MaxChars(5)
         .Extra(keyFilter_NegativeInteger)
         .Flags(layout_Default | layout_HasBox)
         .PaneIDs({24}),
     LayoutPane(LCheckBox::class_ID, 25, 10, 362, 300, 18).Title("Use the new amplitude curves").Message(1354)},
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 23, 24, 25});

// A knob editor (filter, LFO): an on/off group box (pane 16) around a row of
// knobs 3.. with number fields 33.., the knobs sending the two messages in turn.
SLayout KnobEditorLayout(ResIDT id, ClassIDT classID, const std::string& title, const std::string& group, Rect bounds,
                         MessageT first, const std::vector<std::string>& labels) {
    // Labels must not be empty, since the step divides by their count. Six filter labels give a
    // step of 56, the column width, so lefts run 8, 64, ... 288 and the last column ends at 344;
    // five LFO labels give 67 (336 / 5 truncated), lefts 8 to 276.
    std::vector<std::vector<SLayoutPane>> knobs;
    // Starts with the group box's ID 16; each knob's ID follows in column order.
    std::vector<PaneIDT> ridl{16};
    const SInt32 step = 336 / static_cast<SInt32>(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Knob i is pane 3 + i with its field at 33 + i, so six knobs take 3 to 8 and 33 to 38;
        // even i sends first, odd i first + 1, and the group box also sends first.
        const auto pane = static_cast<PaneIDT>(3 + i);
        knobs.push_back(Knob(pane, static_cast<PaneIDT>(33 + i), labels[i], 8 + step * static_cast<SInt32>(i), 24,
                             static_cast<MessageT>(first + i % 2)));
        ridl.push_back(pane);
    }
    // One floating window holding a single on/off group box, 344 by 134 at 8, 8, whose sub-panes
    // are all the knob columns.
    return SLayout(id, LayoutWindow(classID, title, bounds).Kind(PP::WindowKind::Floating),
                   {LayoutPane(LCheckBoxGroupBox::class_ID, 16, 8, 8, 344, 134)
                        .Title(group)
                        .Message(first)
                        .Sub(Joined(std::move(knobs)))},
                   ridl);
}

// Rect order is top, left, bottom, right: 150 by 360, the group box plus 8 on each side, with its
// top at windowplaces::kLowerRowTop. The knobs send 1285 and 1286 in turn.
const SLayout kFilterLayout = KnobEditorLayout(CFilterWindow::kLayoutID, CFilterWindow::class_ID, "Filter",
                                               "Low-pass filter", Rect{480, 400, 630, 760}, 1285,
                                               {"Cutoff", "Reson.", "Keys", "Velocity", "Breath", "Gain"});

// Same size, from left 36 to 396, so it ends windowplaces::kGap (4) pixels short of the filter
// window's left edge at 400; its knobs send 1300 and 1301 in turn.
const SLayout kLFOLayout = KnobEditorLayout(CLFOWindow::kLayoutID, CLFOWindow::class_ID, "LFO", "LFO",
                                            Rect{480, 36, 630, 396}, 1300,
                                            {"Rate", "Pitch", "Filter", "Wheel %", "Amp."});

// --- Tuning editor ---
const SLayout kTuningLayout(
    CTuningWindow::kLayoutID,
    LayoutWindow(CTuningWindow::class_ID, "Tuning", Rect{60, 40, 200, 300}).Kind(PP::WindowKind::Floating),
    {Caption("Pitch bend range", 10, 12, 130),
     LayoutPane(LPopupButton::class_ID, 1, 150, 8, 100, 22).Items(Numbers(-48, 48)).Values(51, 1, 97).Message(1292),
     Caption("Instrument tuning (cents)", 10, 42, 170),
     NumberField(2, 190, 38, 1293),
     Caption("Sample", 10, 76, 60),
     LayoutPane(CIntegerPopupMenu::class_ID, 3, 150, 72, 100, 22).Message(1294),
     Caption("Sample tuning (cents)", 10, 108, 170),
     NumberField(4, 190, 104, 1206)},
    {1, 2, 3, 4});

// --- MIDI input window ---
const SLayout kMidiInputLayout(
    CMidiInputWindow::kLayoutID,
    LayoutWindow(CMidiInputWindow::class_ID, "MIDI Input", Rect{45, 0, 285, 340}).MenuBar(false),
    {LayoutPane(LCheckBoxGroupBox::class_ID, 5, 10, 10, 320, 64)
         .Title("OMS input")
         .Message(1309)
         .Sub({LayoutPane(COMSInputMenu::class_ID, 3, 10, 20, 200, 20),
               LayoutPane(LStaticText::class_ID, 1, 10, 44, 300, 16).Title("OMS is not available.")}),
     LayoutPane(LCheckBoxGroupBox::class_ID, 6, 10, 84, 320, 50)
         .Title("FreeMIDI input")
         .Message(1310)
         .Sub({LayoutPane(LStaticText::class_ID, 2, 10, 24, 300, 16).Title("FreeMIDI is not available.")}),
     LayoutPane(LCheckBoxGroupBox::class_ID, 7, 10, 144, 320, 84)
         .Title("CoreMIDI input")
         .Message(1332)
         .Sub({LayoutPane(CCoreMIDIInputMenu::class_ID, 8, 10, 26, 300, 22).Message(1333),
               LayoutPane(LStaticText::class_ID, 9, 10, 30, 300, 32)
                   .Title("CoreMIDI is not available: no MIDI system is running.")})},
    {5, 6, 7, 8});

// --- Preferences dialog ---
const SLayout kPreferencesLayout(
    CDorvuPreferencesWindow::kLayoutID,
    LayoutWindow(CDorvuPreferencesWindow::class_ID, "Preferences", Rect{120, 200, 456, 620})
        .Kind(PP::WindowKind::Modal)
        .CloseBox(false)
        .Buttons(20, 21),
    {Caption("Polyphony (voices)", 10, 14, 170),
     LayoutPane(CIntegerPopupMenu::class_ID, 3, 190, 10, 120, 22).Message(1315),
     Caption("Output sample rate", 10, 46, 170),
     LayoutPane(LPopupButton::class_ID, 6, 190, 42, 120, 22)
         .Items({"11025 Hz", "11127 Hz", "22050 Hz", "22254 Hz", "44100 Hz", "48000 Hz", "88200 Hz", "96000 Hz",
                 "192000 Hz"})
         .Values(5, 1, 9)
         .Message(1315),
     Caption("Headroom", 10, 78, 170),
     LayoutPane(LPopupButton::class_ID, 7, 190, 74, 120, 22)
         .Items({"None", "6 dB", "12 dB", "18 dB", "24 dB"})
         .Values(1, 1, 5)
         .Message(1315),
     Caption("Audio buffer", 10, 110, 170),
     LayoutPane(LPopupButton::class_ID, 12, 190, 106, 120, 22)
         .Items({"64 frames", "128 frames", "256 frames", "512 frames", "1024 frames", "2048 frames", "4096 frames"})
         .Values(3, 1, 7)
         .Message(1315),
     Caption("Middle C (C4) is", 10, 142, 170),
     LayoutPane(LRadioButton::class_ID, 8, 190, 142, 200, 18).Title("MIDI note 72").Message(1315),
     LayoutPane(LRadioButton::class_ID, 9, 190, 162, 200, 18).Title("MIDI note 60").Message(1315),
     LayoutPane(LRadioGroup::class_ID, 0, 0, 0, 0, 0).PaneIDs({8, 9}),
     LayoutPane(LCheckBox::class_ID, 10, 10, 192, 380, 18).Title("Stream long samples from disk").Message(1315),
     Caption("Output device", 10, 226, 170),
     LayoutPane(CCoreAudioOutputMenu::class_ID, 11, 10, 246, 400, 22).Message(1348),
     LayoutPane(LStdButton::class_ID, 21, 230, 296, 80, 24).Title("Cancel").Message(1317),
     LayoutPane(LStdButton::class_ID, 20, 320, 296, 80, 24).Title("OK").Message(1316)},
    {3, 6, 7, 8, 9, 10, 11, 12, 20, 21});

// --- On-screen keyboard ---
const SLayout kKeyboardLayout(
    CKeyboardWindow::kLayoutID,
    LayoutWindow(CKeyboardWindow::class_ID, "Keyboard", Rect{600, 0, 720, 749}).MenuBar(false),
    {LayoutPane(CKeyboard::class_ID, 1, 10, 10, 729, 64).Values(60, 21, 108),
     Caption("Channel", 10, 88, 60),
     LayoutPane(LPopupButton::class_ID, 2, 74, 84, 70, 22).Items(Numbers(1, 16)).Values(1, 1, 16).Message(1325),
     Caption("Velocity", 170, 88, 60),
     LayoutPane(LSlider::class_ID, 3, 236, 88, 200, 16).Values(100, 1, 127).Message(1353)},
    {2, 3});

// --- About box ---
const SLayout kAboutLayout(
    CAboutWindow::kLayoutID,
    LayoutWindow(CAboutWindow::class_ID, "About Dorvu", Rect{200, 340, 390, 680}).MenuBar(false),
    {LayoutPane(LPicture::class_ID, 1, 10, 10, 320, 96).Resource(1005),
     LayoutPane(LCaption::class_ID, 3, 10, 116, 320, 18).Title("Dorvu, a sampler for musicians"),
     LayoutPane(LCaption::class_ID, CAboutWindow::kVersionCaption, 10, 138, 320, 18),
     LayoutPane(LStaticText::class_ID, 4, 10, 160, 320, 18).Title("Click anywhere to close.")});

}  // namespace

// The function-local static runs the lambda on the first call only, so each of the eight layouts
// is registered once however often this is called.
void RegisterEditorLayouts() {
    static const bool registered = [] {
        for (const SLayout* layout : {&kEnvelopeLayout, &kFilterLayout, &kLFOLayout, &kTuningLayout, &kMidiInputLayout,
                                      &kPreferencesLayout, &kKeyboardLayout, &kAboutLayout})
            ULayouts::Register(*layout);
        return true;
    }();
    (void)registered;
}
