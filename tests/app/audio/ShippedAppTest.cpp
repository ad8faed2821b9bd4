// The application as it ships, with its own start-up registrations and
// nothing registered by the test: the ordinary actions whose windows and
// layouts only the application's own code builds (an import's progress, a
// bank's load with progress, the printout) and a Save As whose file error is
// thrown each end in their work or in an alert, and the application goes on
// with its documents as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppCommands.h"
#include "app/AudioOutput.h"
#include "app/CoreMIDIInput.h"
#include "app/DeviceMenus.h"
#include "app/DorvuApp.h"
#include "app/editors/CMidiInputWindow.h"
#include "app/editors/EditorPanes.h"
#include "engine/CDRE.h"
#include "model/DRBank.h"
#include "model/DRInst.h"
#include "platform/carbon/Files.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/powerplant/LDocument.h"
#include "platform/powerplant/LMenuBar.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/UDeferred.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/model/WriteRefusal.h"
#include "tests/model/import/SampleCellWriter.h"
#include "tests/model/import/SoundFontWriter.h"
#include "tests/platform/coreaudio/JackTestServer.h"

namespace {

namespace fs = std::filesystem;

class ShippedAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "config");
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        host.SetScreens({Rect{0, 0, 800, 1280}});
    }

    void TearDown() override {
        if (!app) return;
        for (LDocument* document : std::vector<LDocument*>(LDocument::GetDocumentList())) document->Close();
        PP::RunDeferredWork();
        app.reset();
    }

    // What main does before the event loop: the output chain's registration,
    // the application object (which registers its classes), its start.
    void StartAsShipped() {
        RegisterAudioOutputAndMIDI();
        app = std::make_unique<DorvuApp>();
        app->Initialize();
        app->StartUp();
    }

    // Chooses the menu item of a command, as the user does.
    bool Choose(CommandT command) {
        for (const PP::MenuSpec& menu : host.OpenMenus())
            for (std::size_t i = 0; i < menu.items.size(); ++i)
                if (menu.items[i].command == command) {
                    if (!menu.items[i].enabled) return false;
                    host.ChooseMenuItem(menu.menuID, static_cast<SInt16>(i + 1));
                    return true;
                }
        return false;
    }

    template <class Doc>
    Doc* Front() const {
        return dynamic_cast<Doc*>(LDocument::GetDocumentList().back());
    }

    // Puts the front document's window in front as the target.
    void Target(LSingleDoc* doc) { LCommander::SwitchTarget(doc->GetWindow()); }

    bool DrewWindow(const std::string& title) const {
        for (const PP::DrawRecord& record : host.DrawLog())
            if (record.window == title) return true;
        return false;
    }

    std::vector<std::string> AlertTexts() const {
        std::vector<std::string> texts;
        for (const PP::AlertRequest& alert : host.Alerts()) texts.push_back(alert.message);
        return texts;
    }

    PP::HeadlessHost host;
    modeltest::TempFolder folder;
    const fs::path dir{folder.Path()};
    std::unique_ptr<DorvuApp> app;
};

constexpr const char* kProgressTitle = "Loading";  // the progress window's title

TEST_F(ShippedAppTest, ImportsALoadWithProgressAndPrintWithTheApplicationsOwnRegistrations) {
    REQUIRE_JACK();
    StartAsShipped();
    ASSERT_EQ(LDocument::GetDocumentList().size(), 1u);  // the untitled instrument

    // A SoundFont of three General MIDI presets: instruments and an open bank.
    fs::create_directories(dir / "fonts");
    fs::create_directories(dir / "imported");
    const std::string font = (dir / "fonts" / "Three.sf2").string();
    ASSERT_TRUE(sfwriter::Write(font, sfwriter::KeepPresets(sfwriter::ReadAll(sfwriter::kGMFont), 3)));
    host.ClearRecords();
    host.ClearDrawLog();
    host.ScriptChooseFile(modeltest::SpecFor(font));
    host.ScriptChooseFolder(modeltest::SpecFor((dir / "imported").string()));
    ASSERT_TRUE(Choose(cmd::ImportAnyFile));
    EXPECT_TRUE(AlertTexts().empty()) << AlertTexts().front();
    EXPECT_TRUE(DrewWindow(kProgressTitle));
    auto* bank = Front<DRBank>();
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->GetNumRows(), 3);

    // Playing the bank loads it with a progress window, then plays.
    host.ClearDrawLog();
    Target(bank);
    ASSERT_TRUE(Choose(cmd::PlayBank));
    EXPECT_TRUE(AlertTexts().empty()) << AlertTexts().front();
    EXPECT_TRUE(host.TextWasDrawn("Loading Dorvu Bank..."));
    EXPECT_EQ(app->Context().engine->ready.load(), 1);
    ASSERT_TRUE(Choose(cmd::StopPlaying));
    EXPECT_EQ(app->Context().engine->ready.load(), 0);

    // A SampleCell instrument of one region over a sample beside it.
    const std::string sampleCell = (dir / "fonts" / "Strings").string();
    modeltest::SampleSpec source;
    source.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    source.frames = 2000;
    ASSERT_TRUE(modeltest::WriteSample((dir / "fonts" / "Source.aif").string(), source));
    scwriter::Instrument in;
    in.paths = {"Source.aif"};
    in.regions.push_back(scwriter::Region{});
    in.keygroups.push_back(scwriter::Keygroup{});
    const FSSpec sampleCellSpec = modeltest::SpecFor(sampleCell);
    ASSERT_EQ(FSpCreate(&sampleCellSpec, FourCC("SCel"), FourCC("SCin"), 0), noErr);
    scwriter::Write(sampleCell, scwriter::Build(in));
    const std::size_t before = LDocument::GetDocumentList().size();
    host.ClearDrawLog();
    host.ScriptChooseFile(sampleCellSpec);
    host.ScriptSaveAs(modeltest::SpecFor((dir / "imported" / "Strings.drin").string()));
    ASSERT_TRUE(Choose(cmd::ImportSampleCell));
    EXPECT_TRUE(AlertTexts().empty()) << AlertTexts().front();
    EXPECT_TRUE(DrewWindow(kProgressTitle));
    ASSERT_EQ(LDocument::GetDocumentList().size(), before + 1);
    auto* strings = Front<DRInst>();
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(strings->GetNumRows(), 1);
    EXPECT_TRUE(fs::exists(dir / "imported" / "Strings.drin"));

    // Printing the instrument's table goes through the printout.
    Target(strings);
    const int printed = host.PrintedPages();
    ASSERT_TRUE(Choose(cmd_Print));
    EXPECT_TRUE(AlertTexts().empty()) << AlertTexts().front();
    EXPECT_EQ(host.PrintedPages(), printed + 1);

    // The application goes on: a new instrument still opens.
    ASSERT_TRUE(Choose(cmd::NewInstrument));
    EXPECT_EQ(LDocument::GetDocumentList().size(), before + 2);
}

TEST_F(ShippedAppTest, SaveAsIntoAFolderThatMayNotBeWrittenShowsAnAlertAndKeepsTheDocument) {
    fs::create_directories(dir / "locked");
    WriteRefusal refusal((dir / "locked").string());
    if (!refusal.Works()) GTEST_SKIP() << "cannot refuse writing to a folder here";
    REQUIRE_JACK();
    StartAsShipped();
    auto* inst = Front<DRInst>();
    ASSERT_NE(inst, nullptr);
    Target(inst);

    // Saved once where it may be, then changed.
    const FSSpec saved = modeltest::SpecFor((dir / "Piano.drin").string());
    host.ScriptSaveAs(saved);
    ASSERT_TRUE(Choose(cmd_SaveAs));
    inst->SetLevel(0, 90);
    ASSERT_TRUE(inst->IsModified());

    host.ClearRecords();
    host.ScriptSaveAs(modeltest::SpecFor((dir / "locked" / "Piano.drin").string()));
    ASSERT_TRUE(Choose(cmd_SaveAs));
    EXPECT_EQ(AlertTexts(),
              std::vector<std::string>{"Dorvu may not write there: the folder (or its disk) does not let you write in it.\n"
                                       "The file could not be saved; no file was made: Piano.drin"});
    ASSERT_EQ(Front<DRInst>(), inst);
    EXPECT_TRUE(inst->UsesFileSpec(saved));  // still its old file,
    EXPECT_TRUE(inst->IsModified());         // with its changes not saved
    EXPECT_EQ(inst->GetLevel(0), 90);
    EXPECT_FALSE(fs::exists(dir / "locked" / "Piano.drin"));

    // Saving again writes the old file.
    host.ClearRecords();
    ASSERT_TRUE(Choose(cmd_Save));
    EXPECT_TRUE(host.Alerts().empty());
    EXPECT_FALSE(inst->IsModified());
    DRInst reread(saved, app->Context().engine.get());
    EXPECT_EQ(reread.GetLevel(0), 90);
}

// A choice in the MIDI input window's source menu travels up the command
// chain as the menu's value (a control's 32-bit value) to the application,
// which stores that source and connects it.
TEST_F(ShippedAppTest, ASourceChosenInTheMidiInputWindowIsStoredAndConnected) {
    REQUIRE_JACK();
    JackTestClient keys("keys", 0, true), pads("pads", 0, true);
    StartAsShipped();
    ASSERT_TRUE(app->Context().coreMIDIUp);
    app->Context().prefs.extraCoreMIDIInput = 1;
    app->ObeyCommand(cmd::OpenMidiInputWindow, nullptr);
    auto* window = dynamic_cast<CMidiInputWindow*>(app->GetMidiInputWindow());
    ASSERT_NE(window, nullptr);
    auto& menu = FindPaneAs<CCoreMIDIInputMenu>(*window, CMidiInputWindow::kCoreMIDIMenu);
    for (const JackTestClient* source : {&pads, &keys}) {
        const SInt32 uid = MIDIUniqueIDOfName(source->MidiOutName());
        const SInt16 item = CCoreMIDIInputMenu::GetItemOfUniqueID(uid);
        ASSERT_GT(item, 0) << source->MidiOutName();
        menu.SetValue(item);  // as a choice in the pop-up does
        EXPECT_EQ(app->Context().prefs.coreMIDIInput, static_cast<UInt32>(uid)) << source->MidiOutName();
        EXPECT_EQ(ConnectedCoreMIDISource(), uid) << source->MidiOutName();
    }
}

}  // namespace
