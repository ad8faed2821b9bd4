// Launch and quit: the untitled instrument or the documents given, the kept
// windows opened again in their order and recorded at quit, the system checks.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "AppFixture.h"
#include "FakeWindows.h"
#include "app/SystemCheck.h"
#include "model/DRBank.h"
#include "model/DRInst.h"
#include "platform/powerplant/UDesktop.h"
#include "platform/powerplant/LMenuBar.h"

namespace {

using fakes::MadeLog;

class StartupTest : public AppFixture {};

// The descriptor is a Pascal string: a length byte, then that many characters.
std::string Title(LWindow* window) {
    Str255 title{};
    window->GetDescriptor(title);
    return std::string(reinterpret_cast<char*>(title + 1), title[0]);
}

TEST_F(StartupTest, ALaunchWithoutDocumentsShowsOneUntitledInstrument) {
    Start();
    ASSERT_EQ(DocumentCount(), 1u);
    auto* inst = dynamic_cast<DRInst*>(LDocument::GetDocumentList()[0]);
    ASSERT_NE(inst, nullptr);
    EXPECT_FALSE(inst->IsSpecified());
    ASSERT_NE(inst->GetWindow(), nullptr);
    EXPECT_TRUE(inst->GetWindow()->IsVisible());
    Str255 title{};
    inst->GetWindow()->GetDescriptor(title);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "untitled");
    // The kind of document that a new document of the pending type would be.
    EXPECT_EQ(app->GetPendingDocType(), FourCC("DRIN"));
    // The classic Quit of the File menu has gone; Quit stays in the application
    // menu. No Page Setup: paper and orientation are chosen in Print's dialog.
    EXPECT_EQ(app->GetMenuBar()->FetchMenu(129)->CountItems(), 11);
}

TEST_F(StartupTest, ALaunchWithDocumentsOpensThemInsteadAndReportsThoseItCannot) {
    Start();
    auto* inst = dynamic_cast<DRInst*>(LDocument::GetDocumentList()[0]);
    FSSpec saved = SpecFor("Strings.drin");
    inst->DoAESave(saved, FourCC("DRIN"));
    Quit();

    // The second start gets the saved instrument and a path that does not exist.
    Start({(mFolder / "Strings.drin").string(), (mFolder / "missing.drin").string()});
    // Documents given at launch replace the untitled instrument, and the missing file makes no
    // document.
    ASSERT_EQ(DocumentCount(), 1u);
    EXPECT_TRUE(LDocument::GetDocumentList()[0]->UsesFileSpec(saved));
    ASSERT_EQ(AlertTexts().size(), 1u);
    EXPECT_EQ(AlertTexts()[0], "Error opening Dorvu file: missing.drin");
}

// A file given at launch that cannot be opened gives one message in words and
// leaves no window, half-read document or question behind.
TEST_F(StartupTest, ALaunchWithFilesItCannotOpenSaysWhyOnceForEach) {
    // The first start only makes the instrument and bank that are cut short below.
    Start();
    auto* inst = dynamic_cast<DRInst*>(LDocument::GetDocumentList()[0]);
    inst->SetNumRows(40);
    FSSpec spec = SpecFor("cut.drin");
    inst->DoAESave(spec, FourCC("DRIN"));
    app->ObeyCommand(cmd::NewBank, nullptr);
    auto* bank = dynamic_cast<DRBank*>(LDocument::GetDocumentList().back());
    ASSERT_NE(bank, nullptr);
    bank->SetNumRows(40);
    spec = SpecFor("cut.drbn");
    bank->DoAESave(spec, FourCC("DRBN"));
    Quit();
    // After the quit both saved files are cut to 30 bytes, so each holds only its start.
    std::filesystem::resize_file(mFolder / "cut.drin", 30);
    std::filesystem::resize_file(mFolder / "cut.drbn", 30);
    // Runs the sox tool to write a real 16-bit mono WAV file of a tenth of a second; the test
    // needs sox on the path and fails if it exits with an error.
    ASSERT_EQ(std::system(("sox -q -n -r 44100 -b 16 -c 1 '" + (mFolder / "c4_sine16.wav").string() +
                           "' synth 0.1 sine 261.63").c_str()),
              0);
    std::ofstream(mFolder / "notes.txt") << "Bring the cables.\n";
    const char soundFontStart[] = "RIFF\x40\0\0\0sfbkLIST";  // its size says more than follows
    // sizeof counts the embedded zero bytes and the final one; subtracting one drops only the
    // final zero.
    std::ofstream(mFolder / "short.sf2").write(soundFontStart, sizeof soundFontStart - 1);

    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"cut.drin", "Error reading Dorvu file: cut.drin"},
        {"cut.drbn", "Error reading Dorvu file: cut.drbn"},
        {"c4_sine16.wav", "c4_sine16.wav is a sample file. Dorvu opens instruments, banks and SoundFonts; to play "
                          "a sample, add it to a row of an instrument."},
        {"notes.txt", "Dorvu can not open notes.txt: it is not a Dorvu instrument or bank, a SoundFont or a "
                      "SampleCell instrument."},
        {"short.sf2", "Dorvu can not work with this SoundFont."},
    };
    for (const Case& c : cases) {
        // Each file gets a start of its own, with Quit and ClearRecords between them, so every
        // case sees only its own alert.
        Start({(mFolder / c.file).string()});
        EXPECT_EQ(AlertTexts(), std::vector<std::string>{c.message}) << c.file;
        // No document is left, not even the untitled instrument.
        EXPECT_EQ(DocumentCount(), 0u) << c.file;
        // No folder question may be asked for a file that cannot be opened.
        EXPECT_TRUE(host.FolderRequests().empty()) << c.file;
        for (LWindow* window : UDesktop::Windows())  // the kept windows of the first start only
            EXPECT_EQ(dynamic_cast<DRDoc*>(window->GetSuperCommander()), nullptr) << c.file << " " << Title(window);
        Quit();
        host.ClearRecords();
    }
}

TEST_F(StartupTest, WindowsOpenAtTheLastQuitOpenAgainInTheirOrder) {
    fakes::RegisterAll();
    Start();
    // Opened in one order here; the expected reopening order below differs from it, and the test
    // pins that order as it stands.
    for (CommandT c : {cmd::OpenEnvelopeWindow, cmd::OpenFilterWindow, cmd::OpenLFOWindow, cmd::OpenTuningWindow,
                       cmd::OpenKeyboardWindow, cmd::OpenMidiInputWindow})
        app->ObeyCommand(c, nullptr);
    Quit();
    // Emptied so that the log holds only the windows made by the second start.
    MadeLog().clear();
    Start();
    EXPECT_EQ(MadeLog(), (std::vector<AppWindowKind>{AppWindowKind::Envelope, AppWindowKind::Tuning,
                                                      AppWindowKind::LFO, AppWindowKind::Filter,
                                                      AppWindowKind::Keyboard, AppWindowKind::MidiInput}));
    // The editors' positions live in the preferences file.
    EXPECT_NE(app->GetEnvelopeWindow(), nullptr);
}

TEST_F(StartupTest, QuittingRecordsWhichWindowsWereOpen) {
    fakes::RegisterAll();
    host.SetScreens({Rect{0, 0, 768, 1280}});  // every editor opens at the first start
    Start();
    ASSERT_NE(app->GetTuningWindow(), nullptr);
    // Closes the four editors and leaves the keyboard and MIDI windows as they are.
    for (LWindow* w : {app->GetEnvelopeWindow(), app->GetFilterWindow(), app->GetLFOWindow(), app->GetTuningWindow()})
        w->DoClose();
    PP::RunDeferredWork();
    EXPECT_EQ(app->GetEnvelopeWindow(), nullptr);  // the closed notices reached the application
    ASSERT_NE(app->GetKeyboardWindow(), nullptr);
    Quit();

    // Reads the file the quit wrote, through a separate preferences object.
    CDorvuPrefs prefs;
    prefs.OpenPrefsFile();
    PrefsRecord r{};
    prefs.Load(&r);
    EXPECT_EQ(r.keyboardWindowOpen, 1);
    // Every window closed before the quit, and the MIDI window never opened, are recorded as
    // closed.
    EXPECT_EQ(r.ampWindowOpen + r.filterWindowOpen + r.lfoWindowOpen + r.tuningWindowOpen + r.midiWindowOpen, 0);
}

TEST_F(StartupTest, ReopeningMakesADocumentOnlyWhenNoWindowIsOpen) {
    fakes::RegisterAll();
    Start();
    app->ObeyCommand(cmd::NewBank, nullptr);
    ASSERT_EQ(DocumentCount(), 2u);
    // Closes from a copy, because each Close changes the document list.
    for (LDocument* d : std::vector<LDocument*>(LDocument::GetDocumentList())) d->Close();
    PP::RunDeferredWork();
    ASSERT_NE(app->GetKeyboardWindow(), nullptr);  // only a floating window is open

    // With only a floating window open, reopening makes a document of the kind made last.
    app->DoReopenApp();
    ASSERT_EQ(DocumentCount(), 1u);
    EXPECT_EQ(LDocument::GetDocumentList()[0]->GetFileType(), FourCC("DRBN"));  // the kind made last
    app->DoReopenApp();
    // A document window is open now, so a second reopen makes nothing.
    EXPECT_EQ(DocumentCount(), 1u);
}

TEST_F(StartupTest, PreferencesAreReadAndCorrectedAtStart) {
    {
        CDorvuPrefs prefs;
        prefs.OpenPrefsFile();
        PrefsRecord r{};
        prefs.Load(&r);
        r.polyphony = 0;
        r.c4Midi = 72;
        prefs.Save(&r);
    }
    Start();
    // Polyphony 0 was corrected to the minimum of 1, while c4Midi 72 is valid and kept.
    EXPECT_EQ(Prefs().polyphony, 1u);
    EXPECT_EQ(Prefs().c4Midi, 72);
    ASSERT_FALSE(AlertTexts().empty());
    EXPECT_EQ(AlertTexts()[0], "Invalid polyphony preference - setting to minimum");
}

TEST(SystemCheck, EachMissingFeatureIsReportedAndQuickTimeNeeds65) {
    // Collects the alerts that CheckSystem shows, checked through Alerts.
    PP::HeadlessHost host;
    // The answers of the running system, which must pass before each case spoils one of them.
    SystemAnswers good = AskSystem();
    EXPECT_TRUE(CheckSystem(good));
    struct Case {
        void (*spoil)(SystemAnswers&);
        bool passes;
        const char* message;
    };
    const Case cases[] = {
        {[](SystemAnswers& a) { a.folderErr = -5551; }, false, "Error calling Gestalt - use a later system"},
        {[](SystemAnswers& a) { a.folderAttributes = 0; }, false,
         "This system does not support FInd Folder calls - use a later system"},
        {[](SystemAnswers& a) { a.fileAttributes = 0; }, false,
         "This OS doesn't support new File Manager Routines - use a later system"},
        {[](SystemAnswers& a) { a.soundMajorVersion = 2; }, false,
         "Sound Manager 3.0 or later required. Version 3.1 or later is highly recommended."},
        {[](SystemAnswers& a) { a.quickTimeVersion = 0x06400000; }, false,
         "Dorvu requires Quicktime version 6.5 or later. Please make sure this is installed on your computer."},
        {[](SystemAnswers& a) { a.quickTimeVersion = 0x06500000; }, true, nullptr},
        {[](SystemAnswers& a) { a.quickTimeVersion = 0x07000000; }, true, nullptr},
    };
    for (const Case& c : cases) {
        host.ClearRecords();
        // A fresh copy of the good answers for each case, so only one answer is spoiled at a time.
        SystemAnswers a = good;
        c.spoil(a);
        EXPECT_EQ(CheckSystem(a), c.passes);
        if (c.message != nullptr) {
            ASSERT_EQ(host.Alerts().size(), 1u);
            EXPECT_EQ(host.Alerts()[0].message, c.message);
        } else {
            EXPECT_TRUE(host.Alerts().empty());
        }
    }
}

}  // namespace
