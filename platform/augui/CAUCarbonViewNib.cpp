/*
 * Builds a CAUCarbonViewNib's controls from the layout registered under its bundle identifier. A
 * background item becomes an image display, and sliders and toggles are each paired with a
 * ParameterBinding that maps the control's 0..1 onto the parameter's range. Buttons come from
 * factories registered by class name. The push button turns a completed click into a HandleCommand
 * call, and the static text pane draws centred text. Only layout pointers are kept in one
 * process-wide map, so a layout must outlive its use.
 */
#include "platform/augui/CAUCarbonViewNib.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/carbon/Resources.h"
#include "platform/powerplant/Quickdraw.h"

namespace {

// As a function-local static, the map is built on first use, so it exists even when registration
// happens during another file's static initialization.
std::map<std::string, const AUViewLayout*>& Layouts() {
    static std::map<std::string, const AUViewLayout*> layouts;
    return layouts;
}

// The number of a 'PICT' resource by its name; -1 when there is none.
long PictureNamed(const char* name) {
    if (name == nullptr) return -1;
    Str255 pascal;
    // Names longer than 255 bytes are cut to fit the Pascal string's length byte.
    const std::size_t length = std::min<std::size_t>(std::strlen(name), 255);
    pascal[0] = static_cast<UInt8>(length);
    std::memcpy(pascal + 1, name, length);
    Handle h = GetNamedResource(FourCC("PICT"), pascal);
    if (h == nullptr) return -1;
    ResID id = 0;
    ResType type = 0;
    // Only the resource number is needed, so no name is asked for.
    GetResInfo(h, &id, &type, nullptr);
    return id;
}

// A control's value 0..1 as a parameter's value within its range, and back.
class ParameterBinding final : public CControlListener {
public:
    ParameterBinding(AudioUnit unit, AudioUnitParameterID id) : mUnit(unit), mID(id) {
        AudioUnitParameterInfo info{};
        UInt32 size = sizeof info;
        // When the info call fails or the range is empty or inverted, the range stays 0..1, so
        // ControlValue never divides by zero.
        if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &info, &size) ==
                noErr &&
            info.maxValue > info.minValue) {
            mMin = info.minValue;
            mMax = info.maxValue;
        }
    }

    float ControlValue() const {
        // When the get fails, value stays at mMin and the control shows 0.
        AudioUnitParameterValue value = mMin;
        AudioUnitGetParameter(mUnit, mID, kAudioUnitScope_Global, 0, &value);
        // For example, range -12..12 with value 6 gives 18 / 24 = 0.75.
        return (value - mMin) / (mMax - mMin);
    }

    void valueChanged(CDrawContext*, CControl* control) override {
        // This is the inverse of ControlValue: 0.75 on range -12..12 sets 6.
        AudioUnitSetParameter(mUnit, mID, kAudioUnitScope_Global, 0, mMin + control->getValue() * (mMax - mMin), 0);
    }

private:
    AudioUnit mUnit;
    AudioUnitParameterID mID;
    AudioUnitParameterValue mMin = 0, mMax = 1;
};

}  // namespace

// A second layout with the same bundle identifier replaces the first.
void RegisterAUViewLayout(const AUViewLayout& layout) { Layouts()[layout.bundleID] = &layout; }

const AUViewLayout* FindAUViewLayout(const std::string& bundleID) {
    auto found = Layouts().find(bundleID);
    return found == Layouts().end() ? nullptr : found->second;
}

CAUCarbonViewNib::~CAUCarbonViewNib() {
    // The window (with the controls) goes first: the bindings are their listeners.
    delete mCarbonWindow;
    mCarbonWindow = nullptr;
    // The bindings are deleted only after the controls that call them are gone.
    for (auto& [control, binding] : mBindings) delete binding;
}

void CAUCarbonViewNib::SyncControlsWithParameters() {
    for (auto& [control, binding] : mBindings)
        if (control) control->setValue(static_cast<ParameterBinding*>(binding)->ControlValue());
}

void CAUCarbonViewNib::InitWindow(CFBundleRef) {}

std::string CAUCarbonViewNib::BundleIDText() {
    CFStringRef id = GetBundleID();
    char text[256] = {};
    // A null identifier, or one that does not convert into 256 bytes, gives an empty string;
    // lookups then use the empty key and class names start with ".".
    if (id == nullptr || !CFStringGetCString(id, text, sizeof text, kCFStringEncodingUTF8)) return std::string();
    return text;
}

void CAUCarbonViewNib::RegisterControlClass(const std::string& type, AUControlFactory factory) {
    // Duplicates are appended, and MakeControl uses the first match.
    mClasses.emplace_back(BundleIDText() + "." + type, std::move(factory));
}

Float32Point CAUCarbonViewNib::PreferredSize() {
    // The size is that of the first Background item's rect; without a layout or a background, it
    // is the base's 300 x 200.
    if (const AUViewLayout* layout = FindAUViewLayout(BundleIDText()))
        for (const AUViewItem& item : layout->items)
            if (item.kind == AUViewItem::Kind::Background) return Float32Point{Float32(item.rect.width()), Float32(item.rect.height())};
    return AUCarbonViewBase::PreferredSize();
}

// The location is ignored: each item is placed by its own rect within the pane.
OSStatus CAUCarbonViewNib::CreateUI(Float32, Float32) {
    const AUViewLayout* layout = FindAUViewLayout(BundleIDText());
    // Without a registered layout, no controls are made.
    if (layout == nullptr) return kAudioUnitErr_InvalidFile;
    for (const AUViewItem& item : layout->items) {
        // Items that produce no control, such as buttons of an unregistered class, are skipped.
        if (CControl* control = MakeControl(item)) {
            EmbedControl(control);
            mControls.push_back(control);
        }
    }
    return noErr;
}

CControl* CAUCarbonViewNib::MakeControl(const AUViewItem& item) {
    // A -1 from PictureNamed means no bitmap.
    auto bitmap = [](long id) { return id >= 0 ? new CBitmap(id) : nullptr; };
    CControl* control = nullptr;
    switch (item.kind) {
    case AUViewItem::Kind::Background: {
        // A display-less control that draws the background image.
        CBitmap* image = bitmap(PictureNamed(item.image));
        control = new CParamDisplay(item.rect, image, kPlainStyle);
        // The converter writes empty text, so the display shows only its image.
        static_cast<CParamDisplay*>(control)->setStringConvert([](float, char* text) { *text = 0; });
        // The control has been built with the image, so this function's reference is dropped here.
        if (image) image->forget();
        return control;
    }
    case AUViewItem::Kind::Slider:
    case AUViewItem::Kind::Toggle: {
        auto* binding = new ParameterBinding(GetEditAudioUnit(), item.parameter);
        CBitmap* image = bitmap(PictureNamed(item.image));
        if (item.kind == AUViewItem::Kind::Slider) {
            CBitmap* handle = bitmap(PictureNamed(item.handle));
            const SInt16 handleWidth = handle ? handle->getWidth() : 0;
            // The handle travels from rect.left to rect.right minus its width, so it stays inside
            // the rect. It is centred vertically: a rect 20 high with a handle 10 high gives an
            // offset of 5.
            control = new CHorizontalSlider(item.rect, binding, static_cast<long>(item.parameter), item.rect.left,
                                            item.rect.right - handleWidth, handle, image,
                                            CPoint{0, static_cast<SInt16>(handle ? (item.rect.height() - handle->getHeight()) / 2 : 0)});
            if (handle) handle->forget();
        } else {
            control = new COnOffButton(item.rect, binding, static_cast<long>(item.parameter), image);
        }
        if (image) image->forget();
        // A new control starts at the unit's current value.
        control->setValue(binding->ControlValue());
        // This is recorded so SyncControlsWithParameters can update the control and the destructor
        // can delete the binding.
        mBindings.emplace_back(control, binding);
        return control;
    }
    case AUViewItem::Kind::Button: {
        const std::string name = BundleIDText() + "." + item.type;
        for (auto& [className, factory] : mClasses) {
            if (className != name) continue;
            CBitmap* picture = bitmap(item.picture);
            // The factory receives the view, the item and the picture, and it builds the control.
            control = factory(*this, item, picture);
            if (picture) picture->forget();
            return control;
        }
        return nullptr;  // an unregistered class: no control
    }
    }
    return nullptr;
}

// --- CAUGUI_PushButton ---

CAUGUI_PushButton::CAUGUI_PushButton(CAUCarbonViewNib& view, const CRect& size, UInt32 command, CBitmap* picture)
    : CKickButton(size, nullptr, 0, picture ? static_cast<SInt16>(picture->getHeight() / 2) : 0, picture),
      mView(view), mCommand(command) {
    // The button listens to itself, so its own value changes reach valueChanged.
    mListener = this;
}

void CAUGUI_PushButton::valueChanged(CDrawContext*, CControl*) {
    // One click: pressed, then back at rest; the release completes it.
    if (getValue() <= 0.5f) ControlHit(0, 0);
}

void CAUGUI_PushButton::ControlHit(SInt16, UInt32) {
    HICommandExtended command;
    command.commandID = mCommand;
    // The command reaches the view with no event.
    mView.HandleCommand(nullptr, command);
}

// --- AUStaticText ---

AUStaticText::AUStaticText(const CRect& size, RGBColor text, RGBColor back)
    : LPane(PaneInfoOf(size)), mTextColor(text), mBackColor(back) {}

void AUStaticText::SetText(const std::string& text) {
    // Setting the same text neither refreshes nor redraws.
    if (text == mText) return;
    mText = text;
    Refresh();
    // UpdatePort draws the refreshed pane now rather than at the next update.
    UpdatePort();
}

void AUStaticText::DrawSelf() {
    Rect frame;
    // A pane with no frame in the port draws nothing.
    if (!CalcPortFrameRect(frame)) return;
    RGBForeColor(&mBackColor);
    PaintRect(&frame);
    TextFont(systemFont);
    TextSize(10);
    TextFace(normal);
    FontInfo info;
    GetFontInfo(&info);
    const SInt16 width = TextWidthOf(mText);
    RGBForeColor(&mTextColor);
    // The text is centred between the left and right edges. The baseline puts the
    // ascent-to-descent box midway between top and bottom: frame 0..20 with ascent 9 and descent 3
    // gives a baseline at 13.
    MoveTo(static_cast<SInt16>((frame.left + frame.right - width) / 2),
           static_cast<SInt16>((frame.top + frame.bottom + info.ascent - info.descent) / 2));
    DrawText(mText.data(), 0, static_cast<SInt16>(mText.size()));
}
