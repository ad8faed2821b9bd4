/*
 * Builds and drives the VST editor: the constructor loads the background and sets the window size,
 * open builds the frame and its controls from the effect's current values, and close nulls the
 * control pointers. setValue mirrors the effect's changes into the controls, and valueChanged
 * sends the user's edits back to the effect and, through TellHostOfEdit, to the host. The display
 * texts come from free converter functions; the version text is built on each open into
 * gVersionStr.
 */
#include "plugins/vst/DREditor.h"

#include <cstdio>
#include <cstring>

#include "foundation/utilities/BundleHelpers.h"
#include "foundation/utilities/StringUtils.h"
#include "plugins/common/CBundleResource.h"
#include "plugins/vst/DorvuVST.h"
#include "plugins/vst/resources/EditorBitmaps.h"

// Filled on each open; versionStringConvert reads it as a length byte followed by that many bytes
// of text.
unsigned char gVersionStr[256];

namespace {

enum : long {
    kBackgroundBitmap = 200,
    kSliderTrackBitmap = 136,
    kSliderHandleBitmap = 137,
    kStreamBitmap = 130,
    kSelectBitmap = 131,
    kClearBitmap = 129,
    kReloadBitmap = 133,
};
constexpr SInt16 kEditorWidth = 302, kEditorHeight = 237;
constexpr SInt16 kButtonImageHeight = 24;
constexpr std::size_t kLongestShownName = 50, kShortenedName = 21;
constexpr CColor kGreenText{0, 255, 0, 255};

CParamDisplay* NewValueDisplay(const CRect& size, float value) {
    auto* display = new CParamDisplay(size, nullptr, kFramedStyle);
    display->setFont(kNormalFontSmall);
    display->setFontColor(kGreenText);
    display->setBackColor(kBlackCColor);
    display->setFrameColor(kBlackCColor);
    display->setValue(value);
    return display;
}

}  // namespace

void headroomStringConvert(float value, char* text) {
    // Each 0.2 of the control is one 6 dB step, truncated: 0.45 gives 2.25, so 2 steps and "12dB".
    std::snprintf(text, CParamDisplay::kTextSize, "%ddB", static_cast<int>(static_cast<double>(value) / 0.2) * 6);
}

void polyphonyStringConvert(float value, char* text) {
    // Value 0 shows 1 voice, value 1 shows kVoiceControlSpan + 1; the product is truncated.
    std::snprintf(text, CParamDisplay::kTextSize, "%d", static_cast<int>(kVoiceControlSpan * value + 1.0f));
}

void instStringConvert(float, char* text, void* userData) {
    const auto* name = static_cast<const unsigned char*>(userData);
    // The first byte is the name's length; the precision bounds the read, so the bytes need no
    // terminator.
    const std::size_t length = name ? name[0] : 0;
    // A 60-byte name shows its first 21 bytes and "..."; a 50-byte name shows whole, within
    // kTextSize.
    if (length > kLongestShownName)
        std::snprintf(text, CParamDisplay::kTextSize, "%.*s...", static_cast<int>(kShortenedName), name + 1);
    else
        std::snprintf(text, CParamDisplay::kTextSize, "%.*s", static_cast<int>(length), name ? name + 1 : name);
}

void versionStringConvert(float, char* text) {
    std::snprintf(text, CParamDisplay::kTextSize, "%.*s", static_cast<int>(gVersionStr[0]), gVersionStr + 1);
}

CDRBitmap::~CDRBitmap() = default;

DREditor::DREditor(AudioEffect* effect) : AEffGUIEditor(effect) {
    {
        CBundleResource scope(RegisterDorvuVSTBundle());
        mBackground = new CDRBitmap(kBackgroundBitmap);
    }
    mBackground->setWidth(kEditorWidth);
    mBackground->setHeight(kEditorHeight);
    // Hosts make their window right - left wide and bottom - top high: the
    // frame's size, so that the picture's last column and row show.
    rect = ERect{0, 0, kEditorHeight, kEditorWidth};
    // Empty until open builds the version text.
    gVersionStr[0] = 0;
}

DREditor::~DREditor() {
    // The qualified call runs this class's close, so the control pointers are nulled before the
    // base editor closes; then the editor's reference to the background is released.
    DREditor::close();
    mBackground->forget();
}

DorvuVST* DREditor::Effect() const { return static_cast<DorvuVST*>(effect); }

bool DREditor::open(void* window) {
    AEffGUIEditor::open(window);
    // If frame is already set after the base open, the controls that exist are kept and none is
    // built again.
    if (frame) return true;  // already open
    CBundleResource scope(RegisterDorvuVSTBundle());
    auto* track = new CDRBitmap(kSliderTrackBitmap);
    auto* handle = new CDRBitmap(kSliderHandleBitmap);
    auto* select = new CDRBitmap(kSelectBitmap);
    auto* clear = new CDRBitmap(kClearBitmap);
    auto* reload = new CDRBitmap(kReloadBitmap);
    auto* stream = new CDRBitmap(kStreamBitmap);
    track->setWidth(159);
    track->setHeight(16);
    handle->setWidth(12);
    handle->setHeight(14);

    frame = new CFrame(CRect(0, 0, kEditorWidth, kEditorHeight), window, this);
    frame->setBackground(mBackground);

    DorvuVST* vst = Effect();
    const CPoint handleOffset{0, 1};
    // The handle moves between x 119 and 267 on the 159-pixel track; the offset 0,1 puts the
    // 14-pixel handle one pixel down within the 16-pixel-high rect.
    mHeadroomSlider = new CHorizontalSlider(CRect(119, 129, 278, 145), this, kControlHeadroom, 119, 267, handle, track,
                                            handleOffset, kLeft);
    mHeadroomSlider->setValue(vst->getParameter(kControlHeadroom));
    frame->addView(mHeadroomSlider);
    mPolyphonySlider = new CHorizontalSlider(CRect(119, 155, 278, 171), this, kControlPolyphony, 119, 267, handle,
                                             track, handleOffset, kLeft);
    mPolyphonySlider->setValue(vst->getParameter(kControlPolyphony));
    frame->addView(mPolyphonySlider);
    mSelectButton = new CKickButton(CRect(79, 209, 133, 233), this, kControlSelect, kButtonImageHeight, select);
    frame->addView(mSelectButton);
    mClearButton = new CKickButton(CRect(149, 209, 203, 233), this, kControlClear, kButtonImageHeight, clear);
    frame->addView(mClearButton);
    mReloadButton = new CKickButton(CRect(219, 209, 273, 233), this, kControlReload, kButtonImageHeight, reload);
    frame->addView(mReloadButton);
    mStreamButton = new COnOffButton(CRect(165, 181, 185, 201), this, kControlStream, stream, 0);
    mStreamButton->setValue(vst->getParameter(kControlStream));
    frame->addView(mStreamButton);

    mHeadroomDisplay = NewValueDisplay(CRect(78, 129, 110, 145), vst->getParameter(kControlHeadroom));
    mHeadroomDisplay->setStringConvert(headroomStringConvert);
    frame->addView(mHeadroomDisplay);
    mPolyphonyDisplay = NewValueDisplay(CRect(78, 155, 110, 171), vst->getParameter(kControlPolyphony));
    mPolyphonyDisplay->setStringConvert(polyphonyStringConvert);
    frame->addView(mPolyphonyDisplay);
    // The name display ignores its value: instStringConvert reads the effect's file name through
    // the pointer given as user data, so each redraw shows the name the effect holds then.
    mNameDisplay = NewValueDisplay(CRect(78, 103, 278, 119), 0.0f);
    mNameDisplay->setStringConvert(instStringConvert, const_cast<unsigned char*>(vst->CurrentFileName()));
    frame->addView(mNameDisplay);

    GetAnyBundleVersionStr(RegisterDorvuVSTBundle(), gVersionStr);
    // Appends the length-prefixed " x86" (4 bytes) to the bundle's version text.
    StringJoin(gVersionStr, reinterpret_cast<ConstStr255Param>("\x04 x86"));
    mVersionDisplay = new CParamDisplay(CRect(5, 210, 70, 226), nullptr, kPlainStyle);
    mVersionDisplay->setFont(kNormalFontSmall);
    mVersionDisplay->setFontColor(kBlackCColor);
    mVersionDisplay->setTransparency(true);
    mVersionDisplay->setStringConvert(versionStringConvert);
    frame->addView(mVersionDisplay);

    // The controls keep their own references.
    for (CBitmap* bitmap : {static_cast<CBitmap*>(track), static_cast<CBitmap*>(handle), static_cast<CBitmap*>(select),
                            static_cast<CBitmap*>(clear), static_cast<CBitmap*>(reload), static_cast<CBitmap*>(stream)})
        bitmap->forget();
    frame->Refresh();
    return true;
}

void DREditor::close() {
    // The pointers are nulled first; setValue relies on frame being null while closed, the
    // accessors on these being null.
    ForgetControls();
    AEffGUIEditor::close();
}

void DREditor::ForgetControls() {
    mHeadroomSlider = mPolyphonySlider = nullptr;
    mSelectButton = mClearButton = mReloadButton = nullptr;
    mStreamButton = nullptr;
    mHeadroomDisplay = mPolyphonyDisplay = mNameDisplay = mVersionDisplay = nullptr;
}

void DREditor::setValue(long index) {
    // A closed editor has nothing to update; the next open reads every value from the effect
    // again.
    if (frame == nullptr) return;
    DorvuVST* vst = Effect();
    switch (index) {
    case kControlHeadroom:
    case kControlPolyphony: {
        const float value = vst->getParameter(static_cast<VstInt32>(index));
        // Headroom and voice limit share one path; the control index picks the slider and the
        // display.
        CHorizontalSlider* slider = index == kControlHeadroom ? mHeadroomSlider : mPolyphonySlider;
        CParamDisplay* display = index == kControlHeadroom ? mHeadroomDisplay : mPolyphonyDisplay;
        slider->setValue(value);
        display->setValue(value);
        display->setDirty();
        break;
    }
    case kControlStream:
        mStreamButton->setValue(vst->getParameter(kControlStream) > 0.5f ? 1.0f : 0.0f);
        mNameDisplay->setDirty();  // the file was loaded again: found or missing now
        break;
    case kControlClear:
    case kControlSelect:
    case kControlReload:
    case kControlProgramLoad:
        // These change only which file is shown, so the name display is redrawn and reads the name
        // again.
        mNameDisplay->setDirty();
        break;
    default:
        break;
    }
}

void DREditor::valueChanged(CDrawContext*, CControl* control) {
    const long tag = control->getTag();
    // Only tags within kControlHeadroom..kControlReload are passed on; any other tag is ignored.
    if (tag < kControlHeadroom || tag > kControlReload) return;
    const float value = control->getValue();
    effect->setParameterAutomated(static_cast<VstInt32>(tag), value);
    control->setDirty();
    // The controls are no host parameters, so the host hears of the change
    // this way: it marks its song modified and saves the new settings. A
    // button's release changes nothing.
    const bool button = tag == kControlSelect || tag == kControlClear || tag == kControlReload;
    // A kick button's press (value 1) tells the host and its release (0) does not; sliders and the
    // stream switch tell it on every change.
    if (!button || value > 0.5f) Effect()->TellHostOfEdit();
}
