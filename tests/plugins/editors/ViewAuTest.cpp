// The Audio Unit's view on the headless host, with the unit and the view
// opened in this process through their entry points: the view's controls
// set the unit's parameters, its buttons choose, clear and reload the file
// through the unit's properties, and its texts follow property 64001.
#include <gtest/gtest.h>


#include <memory>

#include "platform/ausdk/ComponentEntryPoint.h"
#include "platform/host/headless/HeadlessHost.h"
#include "plugins/au/DorvuAU.h"
#include "plugins/au/DorvuAUBundle.h"
#include "plugins/au/DorvuAUView.h"
#include "tests/hosts/au/AuHost.h"
#include "tests/plugins/AuState.h"
#include "tests/plugins/PluginFixtures.h"

namespace {

// Forwards every component call for the unit to the SDK's dispatcher for DorvuAU, so the test
// opens the unit in this process through a function pointer.
OSStatus UnitEntry(ComponentParameters* params, void* storage) {
    return ausdk::ComponentEntryPoint<DorvuAU>::Dispatch(params, storage);
}
// The same for the view: calls go to the view dispatcher for DorvuAUView.
OSStatus ViewEntry(ComponentParameters* params, void* storage) {
    return augui::ViewEntryPoint<DorvuAUView>::Dispatch(params, storage);
}

class AuView : public ::testing::Test {
protected:
    // The steps run in order: the unit gets its output formats and is initialized before the view
    // is created, and AudioUnitCarbonViewCreate is handed unit->Unit(). Any failed ASSERT returns
    // from SetUp, and gtest then skips the test body.
    void SetUp() override {
        OSStatus result = noErr;
        unit = testhost::AuInstance::Open({DorvuAUDescription(), kDorvuAUName, kDorvuAUVersion, "DorvuAUEntry", UnitEntry},
                                          result);
        ASSERT_EQ(result, noErr);
        ASSERT_EQ(unit->SetAllOutputFormats(44100, 2), noErr);
        ASSERT_EQ(unit->Initialize(), noErr);
        ASSERT_EQ(AudioComponentInstanceNew({DorvuAUViewDescription(), kDorvuAUViewName, kDorvuAUVersion,
                                             "DorvuAUViewEntry", ViewEntry},
                                            &viewInstance),
                  noErr);
        const Float32Point location{0, 0}, size{0, 0};
        ControlRef pane = nullptr;
        ASSERT_EQ(AudioUnitCarbonViewCreate(viewInstance, unit->Unit(), nullptr, nullptr, &location, &size, &pane), noErr);
        ASSERT_NE(pane, nullptr);
        // The view's C++ object is read back from the instance's storage, so tests can call its
        // accessors directly instead of going through component calls.
        view = static_cast<DorvuAUView*>(viewInstance->storage);
    }
    void TearDown() override {
        // Only the view is disposed here. The unit is a unique_ptr freed with the fixture.
        // viewInstance is null when SetUp failed before creating it, or when a test has already
        // disposed it.
        if (viewInstance) AudioComponentInstanceDispose(viewInstance);
    }

    Float32 Parameter(AudioUnitParameterID id) {
        // The status of the get is ignored. A failed read leaves -1, which no expected value
        // matches, so the failure shows as a mismatch.
        Float32 value = -1;
        AudioUnitGetParameter(unit->Unit(), id, kAudioUnitScope_Global, 0, &value);
        return value;
    }
    // Indices follow the enum below. at() throws for an index past the view's controls instead of
    // reading past the end.
    CControl* Control(std::size_t index) const { return view->Controls().at(index); }
    // Clicks at the control's vertical centre. With h left at -1, the click also lands at the
    // horizontal centre; otherwise h is taken as the absolute horizontal coordinate. Point is {v,
    // h}, so with top 10 and bottom 30, v is 20.
    void Click(CControl* control, SInt16 h = -1) {
        const CRect& r = control->getViewSize();
        host.Click(view->GetCarbonWindow(), Point{static_cast<SInt16>((r.top + r.bottom) / 2),
                                                  h >= 0 ? h : static_cast<SInt16>((r.left + r.right) / 2)});
    }
    bool EngineReady() {
        // The unit's storage is cast to ausdk::AUBase before DorvuAU. ready is atomic and read
        // with load(). In the tests below it reads true after a file is chosen and false after
        // Clear.
        return static_cast<DorvuAU*>(static_cast<ausdk::AUBase*>(unit->Unit()->storage))->Engine().ready.load() != 0;
    }
    std::string FileName() const { return view->FileNameText()->GetText(); }

    // Members are destroyed in reverse order of declaration, so unit goes before files and host,
    // and host outlives everything the test opened.
    PP::HeadlessHost host;
    plugtest::Fixtures files;
    std::unique_ptr<testhost::AuInstance> unit;
    ComponentInstance viewInstance = nullptr;
    DorvuAUView* view = nullptr;
};

// Positions in view->Controls(), which ShowsTheDefaultsAndItsVersion checks holds 7 entries.
enum { kBackground, kHeadroomSlider, kPolyphonySlider, kStreamToggle, kSelect, kClear, kReload };

TEST_F(AuView, TheUnitListsItsView) {
    ComponentDescription listed{};
    // Get fills a single ComponentDescription, so only the first listed component is checked.
    ASSERT_EQ(unit->Get(kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global, 0, listed), noErr);
    EXPECT_EQ(listed.componentType, FourCC("auvw"));
    EXPECT_EQ(listed.componentSubType, FourCC("Drvu"));
    EXPECT_EQ(listed.componentManufacturer, FourCC("Drvu"));
}

TEST_F(AuView, ShowsTheDefaultsAndItsVersion) {
    EXPECT_TRUE(view->UsesNib());
    EXPECT_EQ(view->Controls().size(), 7u);
    EXPECT_EQ(FileName(), "");
    EXPECT_EQ(view->HeadroomText()->GetText(), "0dB");
    EXPECT_EQ(view->PolyphonyText()->GetText(), "16");
    EXPECT_EQ(view->VersionText()->GetText(), "3.7.3 x86");
    // Drawing is flushed first, because TextWasDrawn only sees what the headless host has already
    // drawn.
    host.DrawPending();
    EXPECT_TRUE(host.TextWasDrawn("16"));
    EXPECT_TRUE(host.TextWasDrawn("3.7.3 x86"));
}

TEST_F(AuView, ControlsSetTheUnitsParametersAndTheTextsFollow) {
    // The fixed horizontal position picks a spot on the slider. Checking both the unit's parameter
    // and the view's text shows the click reached the unit and the text followed.
    Click(Control(kPolyphonySlider), 277);
    EXPECT_EQ(Parameter(kDorvuAUParam_Polyphony), 64);
    EXPECT_EQ(view->PolyphonyText()->GetText(), "64");
    Click(Control(kHeadroomSlider), 119 + 6 + 147 / 2 + 1);
    EXPECT_EQ(Parameter(kDorvuAUParam_Headroom), 200);
    EXPECT_EQ(view->HeadroomText()->GetText(), "12dB");
    Click(Control(kStreamToggle));
    EXPECT_EQ(Parameter(kDorvuAUParam_Stream), 1);

    // A change from elsewhere (the host) shows too: step 4 is 24dB, the slider at its end.
    ASSERT_EQ(AudioUnitSetParameter(unit->Unit(), kDorvuAUParam_Headroom, kAudioUnitScope_Global, 0, 400, 0), noErr);
    EXPECT_EQ(view->HeadroomText()->GetText(), "24dB");
    EXPECT_FLOAT_EQ(Control(kHeadroomSlider)->getValue(), 1.0f);
}

TEST_F(AuView, SelectClearAndReloadGoThroughTheUnitsProperties) {
    // The dialog's answer is scripted before the click, since the checks right after Click expect
    // the file to be chosen already.
    host.ScriptChooseFile(plugtest::SpecFor(files.instrument));
    Click(Control(kSelect));
    ASSERT_EQ(host.FileRequests().size(), 1u);
    EXPECT_EQ(host.FileRequests()[0].prompt, "Select a Dorvu Instrument or Bank");
    EXPECT_EQ(FileName(), "Sine.drin");
    EXPECT_TRUE(EngineReady());

    // Cancelling leaves the unit with its file.
    host.ScriptCancel();
    Click(Control(kSelect));
    EXPECT_EQ(FileName(), "Sine.drin");
    EXPECT_TRUE(EngineReady());
    // With the file still in place, Reload keeps the same name.
    Click(Control(kReload));
    EXPECT_EQ(FileName(), "Sine.drin");

    // Polyphony is set to 64 before Clear, so the last check shows that Clear empties the file but
    // leaves this parameter alone.
    Click(Control(kPolyphonySlider), 277);
    Click(Control(kClear));
    EXPECT_EQ(FileName(), "");
    EXPECT_FALSE(EngineReady());
    EXPECT_EQ(view->PolyphonyText()->GetText(), "64");
}

// A file the unit's state names but that is not there is shown as missing;
// once it is back, Reload finds and loads it.
TEST_F(AuView, AMissingFileIsShownAndReloadFindsItOnceItIsBack) {
    // Built once and released after the loop. Every case restores this same dictionary.
    CFMutableDictionaryRef state =
        plugtest::StateWithChunk(plugtest::Fixtures::Chunk({files.instrument}, kAUSettingsTexts));
    for (const plugtest::AwayCase& away : plugtest::AwayCases(files)) {
        SCOPED_TRACE(away.what);
        // The file is moved out only for this iteration; Back puts it in place before Reload.
        plugtest::StMovedAway moved(away.path);
        ASSERT_EQ(unit->RestoreState(state), noErr);
        const std::string name = away.missing;
        // The name shown is away.missing behind the "Missing: " prefix.
        EXPECT_EQ(FileName(), "Missing: " + name);
        EXPECT_FALSE(EngineReady());

        moved.Back();
        Click(Control(kReload));
        EXPECT_EQ(FileName(), "Sine.drin");
        EXPECT_TRUE(EngineReady());
    }
    CFRelease(state);
}

// No fixture: the module is loaded from DORVU_AU_PATH, and its registration table is checked
// instead of the in-process entry points.
TEST(AuViewComponent, TheModuleExportsTheViewWithTheUnit) {
    std::string error;
    auto library = testhost::AuComponentLibrary::Load(DORVU_AU_PATH, error);
    ASSERT_NE(library, nullptr) << error;
    const AudioComponentRegistration* view = library->Find(FourCC("auvw"), FourCC("Drvu"), FourCC("Drvu"));
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->entryName, "DorvuAUViewEntry");
    EXPECT_NE(library->Find(kAudioUnitType_MusicDevice, FourCC("Drvu"), FourCC("Drvu")), nullptr);
}

TEST_F(AuView, ClosingTheViewStopsListening) {
    AudioComponentInstanceDispose(viewInstance);
    // Nulled so TearDown does not dispose the view a second time. The set below must still succeed
    // with no view listening.
    viewInstance = nullptr;
    // The unit announces 64001 again; no view is told.
    EXPECT_EQ(AudioUnitSetParameter(unit->Unit(), kDorvuAUParam_Polyphony, kAudioUnitScope_Global, 0, 8, 0), noErr);
}

}  // namespace
