// Command routing: the enabling rules, new/open/save/close/quit with scripted
// answers, the Window menu, and the current instrument in the editors.
#include <fstream>

#include "AppFixture.h"
#include "FakeWindows.h"
#include "engine/CDRE.h"
#include "model/DRBank.h"
#include "model/DRInst.h"
#include "platform/carbon/LException.h"
#include "platform/powerplant/LMenuBar.h"
#include "platform/powerplant/UDesktop.h"
#include "platform/powerplant/UNavServicesDialogs.h"

namespace {

// The two facts a test reads from a command's menu status: whether it can be chosen, and whether
// it shows a check mark.
struct Status {
    bool enabled = false;
    bool checked = false;
};

// Starts from disabled, no mark and an empty name, so any field the application leaves untouched
// reads as off. "checked" needs both usesMark and a mark equal to checkMark, so a mark set while
// usesMark stays false counts as unchecked.
Status StatusOf(DorvuApp& app, CommandT command) {
    Boolean enabled = false, usesMark = false;
    UInt16 mark = noMark;
    Str255 name{};
    app.FindCommandStatus(command, enabled, usesMark, mark, name);
    return {enabled != 0, usesMark != 0 && mark == checkMark};
}

// Takes the newest document, the last in LDocument's list, and answers null through dynamic_cast
// when that document is not a DRInst, for example a bank.
DRInst* FrontInst() {
    return dynamic_cast<DRInst*>(LDocument::GetDocumentList().back());
}

class CommandsTest : public AppFixture {};

TEST_F(CommandsTest, RecordingItemsFollowSaveOutputAndTheirMarksFollowThePreferences) {
    Start();
    // Set directly, not through the command, so the first checks see recording off whatever the
    // preferences held before.
    Prefs().saveOutput = 0;
    for (CommandT c : {cmd::ToggleMidiWait, cmd::RecordPair1, cmd::RecordPair4, cmd::RecordAllPairs,
                       cmd::RecordOutputStatus})
        EXPECT_FALSE(StatusOf(*app, c).enabled) << c;
    EXPECT_TRUE(StatusOf(*app, cmd::ToggleSaveOutput).enabled);

    // The command flips the preference itself, so the mark read next comes back from the
    // preferences rather than from the test.
    app->ProcessCommand(cmd::ToggleSaveOutput);
    EXPECT_TRUE(StatusOf(*app, cmd::ToggleSaveOutput).checked);
    EXPECT_TRUE(StatusOf(*app, cmd::ToggleMidiWait).enabled);
    EXPECT_FALSE(StatusOf(*app, cmd::ToggleMidiWait).checked);
    app->ProcessCommand(cmd::ToggleMidiWait);
    EXPECT_TRUE(StatusOf(*app, cmd::ToggleMidiWait).checked);

    app->ProcessCommand(cmd::RecordPair1);
    EXPECT_TRUE(StatusOf(*app, cmd::RecordPair1).checked);
    // Choosing all pairs stores output 0 and moves the mark away from pair 1, so the pair items
    // act as one single-choice group.
    app->ProcessCommand(cmd::RecordAllPairs);
    EXPECT_EQ(Prefs().output, 0);
    EXPECT_TRUE(StatusOf(*app, cmd::RecordAllPairs).checked);
    EXPECT_FALSE(StatusOf(*app, cmd::RecordPair1).checked);
}

TEST_F(CommandsTest, PlayingCommandsNeedAReadyEngineAndSomeAreNeverEnabled) {
    Start();
    const CommandT playing[] = {cmd::StopPlaying, cmd::TestScaleChannel1, cmd::TestScaleChannel16, cmd::ResetVoices,
                                cmd::EngineReadyStatus};
    for (CommandT c : playing) EXPECT_FALSE(StatusOf(*app, c).enabled) << c;
    // Only Engine().ready changes between the two loops, so it alone decides these commands'
    // enabling.
    Engine().ready = 1;
    for (CommandT c : playing) EXPECT_TRUE(StatusOf(*app, c).enabled) << c;
    // Put back to 0 so that the checks below run against an engine that is not ready.
    Engine().ready = 0;
    for (CommandT c : {CommandT(27), CommandT(1213), CommandT(1216), CommandT(1237), CommandT(1238)})
        EXPECT_FALSE(StatusOf(*app, c).enabled) << c;
    // These must be enabled with the engine not ready and only the start-up document open.
    for (CommandT c : {CommandT(cmd::OpenEnvelopeWindow), CommandT(cmd::NewBank), CommandT(cmd::NewInstrument),
                       CommandT(cmd::ImportSampleCell), CommandT(cmd::OpenPrefsDialog), CommandT(cmd::OpenManual),
                       CommandT(1320), CommandT(1328)})
        EXPECT_TRUE(StatusOf(*app, c).enabled) << c;
}

TEST_F(CommandsTest, NewSaveCloseAndOpenAgain) {
    Start();
    ASSERT_TRUE(app->ProcessCommand(cmd::NewBank));
    // Two documents: the one Start opens and the new bank.
    ASSERT_EQ(DocumentCount(), 2u);
    auto* bank = dynamic_cast<DRBank*>(LDocument::GetDocumentList().back());
    ASSERT_NE(bank, nullptr);
    // The row count is read back after the file is closed and opened again, and the modified flag
    // gives Save something to clear.
    bank->SetNumRows(20);
    bank->SetModified(true);

    // Save asks for a file (the bank is untitled) and writes it.
    const FSSpec file = SpecFor("Set.drbn");
    // A scripted answer has to be queued before the command that asks for it; the bank is
    // untitled, so Save needs a file.
    host.ScriptSaveAs(file);
    // Save goes to the current target, so the bank's window is made the target to save this bank
    // and not the start-up instrument.
    LCommander::SwitchTarget(bank->GetWindow());
    ASSERT_TRUE(ProcessCommandIfEnabled(cmd_Save));
    EXPECT_FALSE(bank->IsModified());
    FInfo info;
    ASSERT_EQ(FSpGetFInfo(&file, &info), noErr);
    // The file carries the bank type code, one of the two the Open chooser lists below.
    EXPECT_EQ(info.fdType, FourCC("DRBN"));

    // A modified document asks before closing; Cancel keeps it.
    bank->SetModified(true);
    host.ScriptAlertAnswer(answer_Cancel);
    ProcessCommandIfEnabled(cmd_Close);
    // Counts are read only after PP::RunDeferredWork has run queued work, so a close finished
    // later is counted too.
    PP::RunDeferredWork();
    EXPECT_EQ(DocumentCount(), 2u);
    // Don't Save closes without writing, which takes the count back to 1.
    host.ScriptAlertAnswer(answer_DontSave);
    ProcessCommandIfEnabled(cmd_Close);
    PP::RunDeferredWork();
    EXPECT_EQ(DocumentCount(), 1u);

    // Open through the chooser, then once more: the open one comes to the front.
    host.ScriptChooseFile(file);
    app->ProcessCommand(cmd_Open);
    ASSERT_EQ(DocumentCount(), 2u);
    // The instrument type is listed before the bank type.
    EXPECT_EQ(host.FileRequests().back().types, (std::vector<OSType>{FourCC("DRIN"), FourCC("DRBN")}));
    EXPECT_EQ(host.FileRequests().back().title, "Open");
    EXPECT_EQ(host.FileRequests().back().kindName, "Dorvu instruments and banks");
    // A copy, because the command takes a non-const pointer.
    FSSpec again = file;
    app->ProcessCommand(cmd::OpenDocumentFile, &again);
    EXPECT_EQ(DocumentCount(), 2u);
    auto* reopened = dynamic_cast<DRBank*>(LDocument::GetDocumentList().back());
    ASSERT_NE(reopened, nullptr);
    // 20 rows shows the data came from the saved file, not from a new bank.
    EXPECT_EQ(reopened->GetNumRows(), 20);
}

TEST_F(CommandsTest, QuitAsksForModifiedDocumentsAndCancelKeepsRunning) {
    Start();
    // The front document here is the untitled instrument Start opens.
    FrontInst()->SetModified(true);
    host.ScriptAlertAnswer(answer_Cancel);
    app->ProcessCommand(cmd_Quit);
    EXPECT_NE(app->GetState(), programState_Quitting);
    host.ScriptAlertAnswer(answer_DontSave);
    app->ProcessCommand(cmd_Quit);
    EXPECT_EQ(app->GetState(), programState_Quitting);
}

TEST_F(CommandsTest, FilesOfOtherKindsGoToTheImports) {
    Start();
    // Clears what Start recorded, so alerts and requests below come only from these steps.
    host.ClearRecords();
    // A text file goes to the SoundFont import, which looks at it before it
    // asks for a folder, and refuses it in words.
    const FSSpec text = SpecFor("notes.txt");
    FSpCreate(&text, FourCC("ttxt"), FourCC("TEXT"), 0);
    FSSpec spec = text;
    app->ProcessCommand(cmd::OpenDocumentFile, &spec);
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"Dorvu can not open notes.txt: it is not a Dorvu instrument or "
                                                     "bank, a SoundFont or a SampleCell instrument."});
    // No folder request shows the text was refused before the import asked for a folder.
    EXPECT_TRUE(host.FolderRequests().empty());
    EXPECT_EQ(DocumentCount(), 1u);

    // A SampleCell file that does not import leaves no instrument behind.
    host.ClearRecords();
    const FSSpec sampleCell = SpecFor("Piano");
    // The file has the SampleCell type but no contents, so the import fails with an alert and
    // makes no document.
    FSpCreate(&sampleCell, FourCC("SCel"), FourCC("SCin"), 0);
    spec = sampleCell;
    app->ProcessCommand(cmd::OpenDocumentFile, &spec);
    PP::RunDeferredWork();
    EXPECT_FALSE(host.Alerts().empty());
    EXPECT_EQ(DocumentCount(), 1u);

    // A SampleCell instrument copied without its sidecar is known by its
    // header and goes to the SampleCell import, which asks where to save.
    host.ClearRecords();
    // The cancel answers the save request the import makes, so no instrument is left open.
    host.ScriptCancel();
    const std::string copied = FSSpecToPath(SpecFor("Copied Piano"));
    // The length is given as 12 because the literal holds NUL bytes; no type is set on this file,
    // so only its contents can identify it.
    std::ofstream(copied, std::ios::binary).write("FORM\0\0\0\x04SCin", 12);
    spec = SpecFor("Copied Piano");
    app->ProcessCommand(cmd::OpenDocumentFile, &spec);
    PP::RunDeferredWork();
    EXPECT_TRUE(host.Alerts().empty()) << AlertTexts().front();
    // One save request and no folder request show the file went to the SampleCell import, not the
    // SoundFont one.
    EXPECT_EQ(host.SaveRequests().size(), 1u);
    EXPECT_TRUE(host.FolderRequests().empty());
    EXPECT_EQ(DocumentCount(), 1u);

    // The SampleCell chooser shows SampleCell files only.
    host.ScriptCancel();
    app->ProcessCommand(cmd::ImportSampleCell);
    ASSERT_TRUE(host.FileRequests().back().filter);
    // The filter gets a file and its type: the SampleCell type passes, TEXT does not.
    EXPECT_TRUE(host.FileRequests().back().filter(sampleCell, FourCC("SCin")));
    EXPECT_FALSE(host.FileRequests().back().filter(text, FourCC("TEXT")));
    EXPECT_EQ(host.FileRequests().back().title, "Import SampleCell Instrument");

    // The import chooser lists SoundFonts (by their first bytes, whatever
    // their name) and SampleCell files first.
    host.ScriptCancel();
    app->ProcessCommand(cmd::ImportAnyFile);
    const PP::ChooseFileRequest& import = host.FileRequests().back();
    EXPECT_EQ(import.title, "Import File");
    EXPECT_EQ(import.kindName, "SoundFonts and SampleCell instruments");
    ASSERT_TRUE(import.filter);
    const char soundFontStart[] = "RIFF\x40\0\0\0sfbkLIST";
    // sizeof counts the terminating NUL as well, so subtracting 1 writes only the literal's bytes.
    std::ofstream(mFolder / "Strings", std::ios::binary).write(soundFontStart, sizeof soundFontStart - 1);
    // Named "Strings" and passed kUnknownType, so only its first bytes can make the filter accept
    // it.
    EXPECT_TRUE(import.filter(SpecFor("Strings"), kUnknownType));
    EXPECT_TRUE(import.filter(sampleCell, FourCC("SCin")));
    EXPECT_FALSE(import.filter(text, FourCC("TEXT")));
}

TEST_F(CommandsTest, TheWindowMenuListsTheOpenDocuments) {
    Start();
    app->ProcessCommand(cmd::NewInstrument);
    app->ProcessCommand(cmd::NewBank);
    // A snapshot of the menus; it is fetched again below after a document closes.
    std::vector<PP::MenuSpec> menus = host.OpenMenus();
    // Captures menus by reference, so after menus is reassigned a call sees the new snapshot; an
    // empty MenuSpec when id 132 is absent makes the size check fail instead of indexing nothing.
    const auto windowMenu = [&] {
        for (const PP::MenuSpec& m : menus)
            if (m.menuID == 132) return m;
        return PP::MenuSpec{};
    };
    // Three documents are open: the start-up instrument, the new instrument and the new bank.
    ASSERT_EQ(windowMenu().items.size(), 10u);
    EXPECT_EQ(windowMenu().items[7].text, "untitled");
    EXPECT_EQ(windowMenu().items[8].text, "untitled 2");
    EXPECT_TRUE(windowMenu().items[9].checked);  // the bank's window is in front

    // Choosing item 8 is expected to bring the first document's window to the top.
    host.ChooseMenuItem(132, 8);
    EXPECT_EQ(UDesktop::FetchTopRegular(), dynamic_cast<LSingleDoc*>(LDocument::GetDocumentList()[0])->GetWindow());
    LDocument::GetDocumentList()[2]->Close();
    PP::RunDeferredWork();
    menus = host.OpenMenus();
    // Closing the bank takes one item off the menu, 10 down to 9.
    EXPECT_EQ(windowMenu().items.size(), 9u);
}

TEST_F(CommandsTest, EditorsFollowTheCurrentInstrumentAndStoreItsEdits) {
    // Registered before Start, so the application makes fake editors that record what they are
    // handed.
    fakes::RegisterAll();
    Start();
    // Closes the start-up instrument, so there is no current instrument.
    LDocument::GetDocumentList()[0]->Close();  // no instrument open
    PP::RunDeferredWork();
    ASSERT_EQ(app->GetCurrentInst(), nullptr);
    app->ProcessCommand(cmd::OpenFilterWindow);
    auto* filter = dynamic_cast<fakes::Filter*>(app->GetFilterWindow());
    ASSERT_NE(filter, nullptr);
    // With no current instrument the filter was handed null, redrawn once, and hangs under the
    // application.
    EXPECT_FALSE(filter->shown);  // no current instrument: disabled
    EXPECT_EQ(filter->redraws, 1);
    EXPECT_EQ(filter->GetSuperCommander(), app.get());

    app->ProcessCommand(cmd::NewInstrument);
    DRInst* first = FrontInst();
    // The instrument is passed as the parameter; the editor then gets its filter and moves under
    // that instrument's window.
    app->ProcessCommand(cmd::CurrentInstActive, first);  // as its window says when it becomes active
    EXPECT_TRUE(filter->shown);
    EXPECT_EQ(filter->GetSuperCommander(), first->GetWindow());

    // The fake's GetFilter answers edited; marking the instrument unmodified first shows that the
    // edit sets the flag.
    filter->edited.cutoff = 1234;
    first->SetModified(false);
    // Sent to the filter window and passed up the commander chain to the application, which reads
    // the filter and stores it in the current instrument.
    filter->ProcessCommand(cmd::FilterEdited);  // travels up to the application
    FilterPacket stored{};
    first->GetFilter(&stored);
    EXPECT_EQ(stored.cutoff, 1234);
    EXPECT_TRUE(first->IsModified());

    app->ProcessCommand(cmd::OpenEnvelopeWindow);
    auto* envelope = dynamic_cast<fakes::Envelope*>(app->GetEnvelopeWindow());
    ASSERT_NE(envelope, nullptr);
    // Opened while an instrument is current, the envelope editor is handed that instrument's row
    // count.
    EXPECT_EQ(envelope->rowCount, first->GetNumRows());
    SInt32 row = 5;
    // The row travels as a pointer to an SInt32.
    app->ProcessCommand(cmd::SelectedRow, &row);
    EXPECT_EQ(envelope->selectedRow, 5);

    // Closing the current instrument empties the editors and leaves them open.
    first->Close();
    PP::RunDeferredWork();
    EXPECT_EQ(app->GetCurrentInst(), nullptr);
    EXPECT_FALSE(filter->shown);
    EXPECT_EQ(app->GetFilterWindow(), filter);
    // A null instrument is refused with an LException.
    EXPECT_THROW(app->ObeyCommand(cmd::CurrentInstActive, nullptr), LException);
}

TEST_F(CommandsTest, KeyUpsReachTheKeyboardWindowOnlyWhileItIsTheTarget) {
    fakes::RegisterAll();
    Start();
    app->ProcessCommand(cmd::OpenKeyboardWindow);
    auto* keyboard = dynamic_cast<fakes::FakeWindow*>(app->GetKeyboardWindow());
    ASSERT_NE(keyboard, nullptr);
    EventRecord up{};
    up.what = keyUp;
    up.message = 'a';
    app->EventKeyUp(up);
    // Not the target yet, so the key-up does not reach the keyboard window.
    EXPECT_EQ(keyboard->keyUps, 0);
    ASSERT_TRUE(LCommander::SwitchTarget(keyboard));
    app->EventKeyUp(up);
    EXPECT_EQ(keyboard->keyUps, 1);
}

TEST_F(CommandsTest, ConfirmedPreferencesRedrawTheTablesAndAreWritten) {
    // Registered before Start; closed notice 0, so this fake sends nothing when it is destroyed.
    RegisterAppWindow(AppWindowKind::Preferences,
                      [](LCommander* super) -> LWindow* { return new fakes::FakeWindow(super, 0); });
    Start();
    // Counts only whole-table redraws; the other view calls do nothing.
    struct CountingView final : DRDocView {
        int redraws = 0;
        void UpdateRow(int) override {}
        void UpdateAllRows() override { ++redraws; }
        void SetTitle(ConstStr255Param) override {}
    } view;
    // The view lives on this stack frame, so it is detached with SetView(nullptr) before the test
    // ends.
    FrontInst()->SetView(&view);
    app->ProcessCommand(cmd::OpenPrefsDialog);
    ASSERT_NE(app->GetPrefsWindow(), nullptr);
    // Changed directly while the dialog is open; confirming closes the window, redraws the table
    // once and writes the preferences.
    Prefs().c4Midi = 72;
    app->ProcessCommand(cmd::PrefsConfirmed);
    PP::RunDeferredWork();
    EXPECT_EQ(app->GetPrefsWindow(), nullptr);
    EXPECT_EQ(view.redraws, 1);
    FrontInst()->SetView(nullptr);

    FSSpec prefsFile;
    // Read back from the preferences file on disk to show the value was written; a refNum of -1
    // means the file did not open.
    ASSERT_EQ(FSSpecFromPath(PrefsPath().string(), &prefsFile), noErr);
    const SInt16 refNum = FSpOpenResFile(&prefsFile, fsRdPerm);
    ASSERT_NE(refNum, -1);
    PrefsRecord stored{};
    CDorvuPrefs::ReadPrefs(&stored, refNum);
    CloseResFile(refNum);
    EXPECT_EQ(stored.c4Midi, 72);
}

}  // namespace
