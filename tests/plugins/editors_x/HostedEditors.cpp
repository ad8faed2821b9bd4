/*
 * Drives the two plug-ins' editors as a host would. VstEditor loads the VST module, opens and
 * resumes the plug-in, and keeps the editor rectangle that Width and Height report. AuView opens
 * and initializes the unit once, but makes a fresh view instance on each Open and disposes it on
 * Close. RunHostUntil alternates the host's event processing with the editor's Idle until a
 * condition holds or the deadline passes. MakeFixtures swaps in a headless host only while the
 * fixtures are built.
 */
#include "tests/plugins/editors_x/HostedEditors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/augui/AUCarbonViewBase.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/powerplant/Host.h"
#include "tests/platform/fltk/XvfbSession.h"
#include "tests/plugins/AuState.h"

namespace hosted {

VstEditor::VstEditor() {
    std::string error;
    mPlugin = testhost::VstPlugin::Load(DORVU_VST_PATH, error);
    EXPECT_NE(mPlugin, nullptr) << error;
    // On a failed load mRect stays zeroed, so Width and Height are 0 and Open returns false.
    if (mPlugin == nullptr) return;
    mPlugin->Open();
    mPlugin->SetSampleRate(44100);
    mPlugin->SetBlockSize(512);
    mPlugin->Resume();
    ERect* rect = nullptr;
    // The rectangle is kept only when the dispatch answers 1 with a non-null pointer.
    if (mPlugin->Dispatch(effEditGetRect, 0, 0, &rect) == 1 && rect != nullptr) mRect = *rect;
}

VstEditor::~VstEditor() {
    if (mPlugin) mPlugin->Close();
}

bool VstEditor::Open(void* parent) { return mPlugin && mPlugin->Dispatch(effEditOpen, 0, 0, parent) == 1; }

void VstEditor::Idle() {
    if (mPlugin) mPlugin->Dispatch(effEditIdle);
}

// The voice limit of program 0 as the settings chunk holds it (version byte,
// file name length 0, headroom step, then the voices, big-endian).
int VstEditor::Voices() {
    const std::vector<unsigned char> chunk = mPlugin->GetChunk();
    // Bytes 4 and 5 form the count big-endian, e.g. 0x00, 0x10 gives 16; a chunk of 30 bytes or
    // fewer, or a nonzero byte 1, gives -1.
    return chunk.size() > 30 && chunk[1] == 0 ? chunk[4] << 8 | chunk[5] : -1;
}

void VstEditor::Close() { mPlugin->Dispatch(effEditClose); }

void VstEditor::LoadSettings(const std::vector<UInt8>& chunk) {
    EXPECT_EQ(mPlugin->SetChunk(chunk), static_cast<VstIntPtr>(chunk.size()));
}

AuView::AuView() {
    std::string error;
    mLibrary = testhost::AuComponentLibrary::Load(DORVU_AU_PATH, error);
    EXPECT_NE(mLibrary, nullptr) << error;
    if (mLibrary == nullptr) return;
    const AudioComponentRegistration* unit = mLibrary->Find(kAudioUnitType_MusicDevice, FourCC("Drvu"), FourCC("Drvu"));
    mViewComponent = mLibrary->Find(FourCC("auvw"), FourCC("Drvu"), FourCC("Drvu"));
    EXPECT_NE(unit, nullptr);
    EXPECT_NE(mViewComponent, nullptr);
    if (unit == nullptr) return;
    OSStatus result = noErr;
    mUnit = testhost::AuInstance::Open(*unit, result);
    EXPECT_EQ(result, noErr);
    if (mUnit == nullptr) return;
    mUnit->SetAllOutputFormats(44100, 2);
    mUnit->Initialize();
}

AuView::~AuView() { AuView::Close(); }

bool AuView::Open(void* parent) {
    // The view instance is stored in mView before the view is created, so Close disposes it even
    // when creation fails.
    if (mUnit == nullptr || mViewComponent == nullptr || AudioComponentInstanceNew(*mViewComponent, &mView) != noErr)
        return false;
    const Float32Point location{0, 0}, size{static_cast<Float32>(Width()), static_cast<Float32>(Height())};
    ControlRef pane = nullptr;
    return AudioUnitCarbonViewCreate(mView, mUnit->Unit(), parent, nullptr, &location, &size, &pane) == noErr;
}

int AuView::Voices() {
    Float32 value = -1;
    AudioUnitGetParameter(mUnit->Unit(), 0, kAudioUnitScope_Global, 0, &value);
    return static_cast<int>(value);
}

void AuView::Close() {
    if (mView != nullptr) AudioComponentInstanceDispose(mView);
    // Clearing mView makes a second Close, such as the destructor's after an explicit one, do
    // nothing.
    mView = nullptr;
}

void AuView::LoadSettings(const std::vector<UInt8>& chunk) {
    CFMutableDictionaryRef state = plugtest::StateWithChunk(chunk);
    EXPECT_EQ(mUnit->RestoreState(state), noErr);
    CFRelease(state);
}

std::unique_ptr<plugtest::Fixtures> MakeFixtures() {
    PP::Host& display = PP::GetHost();
    PP::HeadlessHost quiet;
    PP::SetHost(&quiet);
    auto made = std::make_unique<plugtest::Fixtures>();
    // The previous host is restored before returning, so the plug-ins' own messages go to the
    // display again.
    PP::SetHost(&display);
    return made;
}

bool RunHostUntil(Editor& editor, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(xvfb::kDeadline);
    // The condition is checked first, so one already true returns at once; each turn processes
    // events for up to 0.02 s and then idles.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        PP::GetHost().ProcessEvents(0.02);
        editor.Idle();
    }
    return true;
}

}  // namespace hosted
