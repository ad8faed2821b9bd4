/*
 * The unit's Carbon editor. It places three read-outs (file, headroom in dB, voices) and a version
 * label over the nib-built controls. It listens to the unit's properties 64001 and 64005, so each
 * change the unit announces refreshes both the texts and the controls. Its buttons answer as
 * property writes: a chosen file's spec to 64002, clear to 64003 and reload to 64004. The listener
 * on 64005 is also what the unit checks before it allows a file dialog.
 */
#include "plugins/au/DorvuAUView.h"

#include <cstdio>
#include <cstring>

#include "foundation/utilities/BundleHelpers.h"
#include "foundation/utilities/StringUtils.h"
#include "plugins/au/DorvuAU.h"
#include "plugins/au/DorvuAUBundle.h"
#include "plugins/au/resources/ViewImages.h"
#include "plugins/au/resources/ViewLayout.h"
#include "plugins/common/CBundleResource.h"
#include "plugins/common/DorvuVSTProgram.h"
#include "plugins/common/NavChooser.h"

namespace {

constexpr RGBColor kCyan{0, 0xFFFF, 0xFFFF};
constexpr RGBColor kPanel{0xAE00, 0xB800, 0xBA00};

// The view's images join the unit's bundle once.
void RegisterViewImages() {
    // The images are added once per process, as the bundle is.
    static const bool registered = [] {
        std::size_t count = 0;
        const BuiltInResource* images = ViewImages(&count);
        RegisterBuiltInResources(images, count);
        return true;
    }();
    (void)registered;
}

// The 70 bytes of a file spec as property 64002 takes them, field by field in
// the machine's order (volume, folder, name).
void SpecToBytes(const FSSpec& spec, UInt8* out) {
    // Must match the unit's SpecFromBytes: 2 bytes volume, 4 bytes folder, then the name array
    // with its length byte.
    const SInt16 vRefNum = spec.vRefNum;
    const SInt32 parID = spec.parID;
    std::memcpy(out, &vRefNum, sizeof vRefNum);
    std::memcpy(out + 2, &parID, sizeof parID);
    std::memcpy(out + 6, spec.name, sizeof spec.name);
}

// A Pascal string has its length in the first byte, then that many characters and no terminator.
std::string PascalText(const unsigned char* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

}  // namespace

DorvuAUView::DorvuAUView(ComponentInstance self) : CAUCarbonViewNib(self) {
    RegisterViewImages();
    RegisterDorvuAUViewLayout();
}

DorvuAUView::~DorvuAUView() {
    // Listeners are removed only when CreateUI recorded them as added.
    if (mListening) {
        AudioUnitRemovePropertyListenerWithUserData(mEditAudioUnit, kDorvuAUProperty_Program, UpdateProc, this);
        AudioUnitRemovePropertyListenerWithUserData(mEditAudioUnit, kDorvuAUProperty_ShownFile, UpdateProc, this);
    }
}

CFStringRef DorvuAUView::GetBundleID() { return RegisterDorvuAUBundle(); }

void DorvuAUView::InitWindow(CFBundleRef bundle) {
    CAUCarbonViewNib::InitWindow(bundle);
    // Layout items of the CAUGUI_PushButton type are built by this factory from the item's rect
    // and command.
    RegisterControlClass(CAUGUI_PushButton::GetType(), [](CAUCarbonViewNib& view, const AUViewItem& item, CBitmap* picture) {
        return new CAUGUI_PushButton(view, item.rect, item.command, picture);
    });
}

OSStatus DorvuAUView::CreateUI(Float32 x, Float32 y) {
    // Keeps the unit's bundle as the resource source while the UI is built.
    CBundleResource scope(GetBundleID());
    InitWindow(CFBundleGetBundleWithIdentifier(GetBundleID()));
    OSStatus result = CAUCarbonViewNib::CreateUI(x, y);
    // The texts lie in the view's pane, at their places in the view.
    mFileNameText = new AUStaticText(CRect(78, 103, 280, 120), kCyan, kBlackColor);
    mHeadroomText = new AUStaticText(CRect(78, 129, 112, 146), kCyan, kBlackColor);
    mPolyphonyText = new AUStaticText(CRect(78, 155, 112, 172), kCyan, kBlackColor);
    for (AUStaticText* text : {mFileNameText, mHeadroomText, mPolyphonyText}) EmbedControl(text);
    // Filled before the listeners are added so the first display does not wait for a change.
    UpdateFileName();
    // True only if both listeners were added.
    mListening = AudioUnitAddPropertyListener(mEditAudioUnit, kDorvuAUProperty_Program, UpdateProc, this) == noErr &&
                 AudioUnitAddPropertyListener(mEditAudioUnit, kDorvuAUProperty_ShownFile, UpdateProc, this) == noErr;

    // The version label sits in the window itself, outside the view's pane.
    const SInt16 h = static_cast<SInt16>(x), v = static_cast<SInt16>(y);
    mVersionText = new AUStaticText(CRect(5, 216, 70, 232).offset(h, v), kBlackColor, kPanel);
    Str255 version = {0};
    GetAnyBundleVersionStr(GetBundleID(), version);
    // The bundle's version string followed by a fixed suffix.
    mVersionText->SetText(PascalText(version) + " x86");
    mVersionText->PutInside(GetCarbonWindow());
    FinishWindow(nullptr);
    return result;
}

void DorvuAUView::UpdateFileName() {
    // Called before CreateUI made the texts, there is nothing to update.
    if (mFileNameText == nullptr) return;
    DorvuVSTProgram program;
    UInt8 bytes[kDorvuAUProgramPropertySize] = {};
    UInt32 size = sizeof bytes;
    // If the program cannot be read, or comes back shorter than kProgramBytes, the
    // default-constructed record is shown.
    if (AudioUnitGetProperty(mEditAudioUnit, kDorvuAUProperty_Program, kAudioUnitScope_Global, 0, bytes, &size) ==
            noErr &&
        size >= kProgramBytes)
        ProgramFromBytes(bytes, kAUMaxHeadroomStep, program);
    char text[32];
    UInt8 shown[kDorvuAUShownFilePropertySize] = {};
    size = sizeof shown;
    // The shown name is used only when all 256 bytes came back; otherwise the file spec's own name
    // is shown.
    const bool told = AudioUnitGetProperty(mEditAudioUnit, kDorvuAUProperty_ShownFile, kAudioUnitScope_Global, 0,
                                           shown, &size) == noErr &&
                      size == sizeof shown;
    mFileNameText->SetText(PascalText(told ? shown : program.fileSpec.name));
    // Each headroom step is shown as 6 dB, so step 2 reads 12dB.
    std::snprintf(text, sizeof text, "%ddB", program.headroomStep * 6);
    mHeadroomText->SetText(text);
    std::snprintf(text, sizeof text, "%d", program.maxVoices);
    mPolyphonyText->SetText(text);
}

void DorvuAUView::UpdateProc(void* refCon, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
    auto* view = static_cast<DorvuAUView*>(refCon);
    view->UpdateFileName();
    // The unit announces each change of its settings here: the controls follow too.
    view->SyncControlsWithParameters();
}

void DorvuAUView::SetUnitProperty(AudioUnitPropertyID id, const void* data, UInt32 size) {
    // The result is not checked; every write goes to element 0 of the global scope.
    AudioUnitSetProperty(mEditAudioUnit, id, kAudioUnitScope_Global, 0, data, size);
}

bool DorvuAUView::HandleCommand(EventRef, HICommandExtended& command) {
    const UInt8 zero[4] = {};
    switch (command.commandID) {
    case kDorvuCommandSelect: {
        FSSpec chosen;
        // A cancelled or failed choice sends nothing, but the command still counts as handled.
        if (ChooseInstrumentOrBank(&chosen) == noErr) {
            UInt8 bytes[sizeof(FSSpec)];
            SpecToBytes(chosen, bytes);
            SetUnitProperty(kDorvuAUProperty_File, bytes, sizeof bytes);
        }
        return true;
    }
    case kDorvuCommandClear:
        // Four zero bytes, the size the unit declares for 64003 and 64004; their contents are not
        // read.
        SetUnitProperty(kDorvuAUProperty_Clear, zero, sizeof zero);
        return true;
    case kDorvuCommandReload:
        SetUnitProperty(kDorvuAUProperty_Reload, zero, sizeof zero);
        return true;
    default:
        // Returning false leaves any other command unhandled here.
        return false;
    }
}
