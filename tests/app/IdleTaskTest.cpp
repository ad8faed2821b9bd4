// The idle task: engine errors reported in their order and followed by one
// unload, or marked once while the application is in the background;
// streamed files gone when a note needed them named; CoreMIDI set-up changes
// reach the MIDI input window.
#include <chrono>
#include <cstdio>

#include "AppFixture.h"
#include "FakeWindows.h"
#include "app/AudioMidiLink.h"
#include "engine/CDRE.h"
#include "platform/powerplant/LPeriodical.h"
#include "platform/powerplant/UDesktop.h"
#include "tests/engine/EngineTestKit.h"

namespace {

class IdleTaskTest : public AppFixture {
protected:
    // Registers an empty AudioMidiLink so that no callback from a test, with its static counters,
    // stays installed for the next test.
    void TearDown() override {
        RegisterAudioMidiLink({});
        AppFixture::TearDown();
    }
    // Runs one pass of the application's idle task with an empty event record; flags set on the
    // engine before a call are seen by that pass.
    void Pass() { app->SpendTime(EventRecord{}); }
};

TEST_F(IdleTaskTest, RaisedErrorFlagsGiveTheirAlertsInOrderThenOneUnload) {
    Start();
    // Drops the alerts left by Start, so AlertTexts holds only what the passes below report.
    host.ClearRecords();
    // Marks a bank as loaded, so the unload that follows the errors has something to clear.
    Engine().ready = 1;
    Engine().recordWriteError = 1;
    Engine().midiOverflowError = 1;
    Pass();
    // The overflow message comes first although the write error was raised first, so the task's
    // own order decides the order of the alerts, not the order the flags were raised in.
    EXPECT_EQ(AlertTexts(), (std::vector<std::string>{"MIDI buffer overflow - bank unloaded",
                                                      "Error writing to output file - bank unloaded"}));
    EXPECT_EQ(Engine().midiOverflowError.load(), 0);
    EXPECT_EQ(Engine().recordWriteError.load(), 0);
    EXPECT_EQ(Engine().ready.load(), 0);  // unloaded
    host.ClearRecords();
    // All flags are cleared by now, so this second pass must add no alert and no second unload.
    Pass();
    EXPECT_TRUE(AlertTexts().empty());

    // Reported even though ready is already 0, so this message does not depend on a loaded bank.
    Engine().streamBufferError = 1;
    Pass();
    EXPECT_EQ(AlertTexts(), (std::vector<std::string>{
                                "Error  allocating memory for disk streaming. Please assign more memory to Dorvu."}));
}

// A recording that cannot be written stops the output (which closes its file)
// once; the other errors leave the output running silent.
TEST_F(IdleTaskTest, ARecordingWriteErrorStopsTheOutputOnce) {
    // Static so that the captureless lambda below can reach it without a capture.
    static int stops = 0;
    AudioMidiLink link;
    link.stopSoundOutput = [](AppContext&) { ++stops; };
    RegisterAudioMidiLink(link);
    Start();
    host.ClearRecords();
    // Reset after Start, so only stops made by the passes below are counted.
    stops = 0;
    Engine().midiOverflowError = 1;
    Pass();
    // An overflow alone leaves the output running.
    EXPECT_EQ(stops, 0);
    Engine().recordWriteError = 1;
    Pass();
    // A second pass after the write error must not stop the output again, hence the count of
    // exactly one.
    Pass();
    EXPECT_EQ(stops, 1);
    // Both alerts are there because ClearRecords ran once before all three passes.
    EXPECT_EQ(AlertTexts(), (std::vector<std::string>{"MIDI buffer overflow - bank unloaded",
                                                      "Error writing to output file - bank unloaded"}));
}

TEST_F(IdleTaskTest, InTheBackgroundAnErrorIsMarkedOnceAndReportedOnReturn) {
    Start();
    host.ClearRecords();
    // From here the application is in the background until PutOnDuty.
    app->TakeOffDuty();
    Engine().midiOverflowError = 1;
    Pass();
    // Two passes yet one notification: a pass that finds the mark already posted adds none.
    Pass();
    EXPECT_TRUE(AlertTexts().empty());
    EXPECT_TRUE(app->IsNotificationPosted());
    EXPECT_EQ(app->GetNotificationCount(), 1);
    // The flag stays raised in the background, so that the pass after the return can still report
    // it.
    EXPECT_EQ(Engine().midiOverflowError.load(), 1);

    // Back in the foreground, the next pass shows the alert and takes the notification down.
    app->PutOnDuty(app.get());
    Pass();
    EXPECT_EQ(AlertTexts(), (std::vector<std::string>{"MIDI buffer overflow - bank unloaded"}));
    EXPECT_FALSE(app->IsNotificationPosted());
}

TEST_F(IdleTaskTest, AChangedMidiSetUpRebuildsTheSourceMenuAndReconnects) {
    // Static so that the captureless callbacks can share them; midiSetupChanged reports changed
    // and clearMIDISetupChanged resets it.
    static bool changed = false;
    static int connects = 0;
    AudioMidiLink link;
    link.connectCoreMIDISource = [](AppContext&) { ++connects; };
    link.midiSetupChanged = []() -> Boolean { return changed; };
    link.clearMIDISetupChanged = [] { changed = false; };
    RegisterAudioMidiLink(link);
    // With the fakes registered, the MIDI input window opened below is a fakes::MidiInput whose
    // menu rebuilds can be counted.
    fakes::RegisterAll();
    Start();
    app->ProcessCommand(cmd::OpenMidiInputWindow);
    auto* midi = dynamic_cast<fakes::MidiInput*>(app->GetMidiInputWindow());
    ASSERT_NE(midi, nullptr);
    // Taken after Start and after opening the window, so connections made by either are not
    // counted.
    const int connectsBefore = connects;

    changed = true;
    Pass();
    // The first pass clears the flag through clearMIDISetupChanged, so the second pass sees no
    // change: one menu rebuild and one connect in all.
    Pass();
    EXPECT_EQ(midi->menuUpdates, 1);
    EXPECT_EQ(connects, connectsBefore + 1);
    EXPECT_FALSE(changed);
}

TEST_F(IdleTaskTest, ClosingTheLastWindowQuits) {
    fakes::RegisterAll();
    Start();
    // Puts the application in its event loop state, so that the move to quitting can be seen.
    app->SetState(programState_ProcessingEvents);
    LDocument::GetDocumentList()[0]->Close();
    // The close runs as deferred work; running that work first lets the pass see the document
    // gone.
    PP::RunDeferredWork();
    Pass();
    EXPECT_EQ(app->GetState(), programState_ProcessingEvents);  // the floating windows are still there
    ASSERT_NE(app->GetKeyboardWindow(), nullptr);
    // Iterates over a copy, because each DoClose takes its window out of the desktop list.
    for (LWindow* window : std::vector<LWindow*>(UDesktop::Windows())) window->DoClose();
    PP::RunDeferredWork();
    Pass();
    EXPECT_EQ(app->GetState(), programState_Quitting);
}

// The headless host, but each alert first runs a pass of its modal loop, as
// the real host's alerts do: the repeaters (the idle task among them) get time.
class ModalLoopHost final : public PP::Host {
public:
    // Installs itself as the host for its lifetime and puts the inner host back when destroyed, so
    // the inner host must outlive it.
    explicit ModalLoopHost(PP::HeadlessHost& inner) : mInner(inner) { PP::SetHost(this); }
    ~ModalLoopHost() override { PP::SetHost(&mInner); }
    SInt16 Alert(const PP::AlertRequest& request) override {
        // Gives the repeaters, the idle task among them, one pass before the alert is answered, so
        // the idle task runs again while its own alert is being shown.
        LPeriodical::DevoteTimeToRepeaters(EventRecord{});
        return mInner.Alert(request);
    }
    std::unique_ptr<PP::HostWindow> NewWindow(PP::HostWindowClient& c, const PP::WindowSpec& s) override {
        return mInner.NewWindow(c, s);
    }
    void ProcessEvents(double seconds) override { mInner.ProcessEvents(seconds); }
    // Answers that do not depend on the inner host: no wake-up, the button never down, no
    // modifiers, no cursor change, no page setup or printing.
    void WakeUp() override {}
    UInt32 AddTimer(double s, std::function<void()> f) override { return mInner.AddTimer(s, std::move(f)); }
    void RemoveTimer(UInt32 id) override { mInner.RemoveTimer(id); }
    bool MouseButtonDown() override { return false; }
    Point MouseLocation() override { return mInner.MouseLocation(); }
    UInt16 Modifiers() override { return 0; }
    std::vector<Rect> Screens() override { return mInner.Screens(); }
    SInt16 TextWidth(std::string_view t, const TextStyle& s) override { return mInner.TextWidth(t, s); }
    FontInfo GetFontInfo(const TextStyle& s) override { return mInner.GetFontInfo(s); }
    void SetCursor(PP::CursorKind) override {}
    void Beep(SInt16 d) override { mInner.Beep(d); }
    void SetMenuClient(PP::MenuClient* c) override { mInner.SetMenuClient(c); }
    void MenusChanged() override { mInner.MenusChanged(); }
    SInt16 PopupMenu(const PP::MenuSpec& m, SInt16 i, Point w) override { return mInner.PopupMenu(m, i, w); }
    bool ChooseFile(const PP::ChooseFileRequest& r, FSSpec* c) override { return mInner.ChooseFile(r, c); }
    bool ChooseFolder(const std::string& p, FSSpec* c) override { return mInner.ChooseFolder(p, c); }
    bool SaveFileAs(const PP::SaveFileRequest& r, FSSpec* c, bool* x) override { return mInner.SaveFileAs(r, c, x); }
    bool AskOneString(const PP::OneStringRequest& r, std::string& t) override { return mInner.AskOneString(r, t); }
    void PutClipboardText(const std::string& t) override { mInner.PutClipboardText(t); }
    bool GetClipboardText(std::string* t) override { return mInner.GetClipboardText(t); }
    bool PageSetup() override { return false; }
    std::unique_ptr<PP::PrintJob> StartPrintJob(const PP::PrintRequest&) override { return nullptr; }

private:
    PP::HeadlessHost& mInner;
};

TEST_F(IdleTaskTest, AnAlertsModalLoopDoesNotReportTheSameErrorAgain) {
    Start();
    host.ClearRecords();
    // Installed after Start, so only the alerts of the pass below run the extra repeater pass.
    ModalLoopHost modal(host);
    Engine().midiOverflowError = 1;
    Engine().streamBufferError = 1;
    Pass();
    // Two alerts, one for each flag; the nested pass inside the first alert must not report either
    // flag a second time.
    EXPECT_EQ(AlertTexts().size(), 2u);
}

// A streamed file gone or replaced after the load, when a note needs it: the
// next pass names it as a load names the files it could not open, once, and
// the bank stays loaded; in the background the application is marked and
// the message waits for its return.
struct StreamedFileChange {
    // Used as the suffix of the test's name.
    const char* name;
    // Applied to the sample file after the bank is loaded and before the note is played.
    void (*change)(const std::string& path);
    // The exact alert text expected once the failure is reported.
    const char* message;
};

class IdleTaskStreamTest : public IdleTaskTest, public ::testing::WithParamInterface<StreamedFileChange> {};

TEST_P(IdleTaskStreamTest, AStreamedFileGoneWhenANoteNeedsItIsNamedOnceAndTheBankStays) {
    Start();
    const std::string path = (mFolder / "long.raw").string();
    const enginetest::SampleSpec sine = enginetest::Sine(0.002, 90000, 0.5);
    // Loads the sample as streamed from the file just written, so later parts of it are read from
    // disk while a note plays.
    enginetest::LoadStreamedSingle(Engine(), sine, enginetest::WriteSampleFile(path, sine));
    GetParam().change(path);
    // A note-on for note 60 at velocity 100, which makes the engine open the streamed file.
    enginetest::Send(Engine(), 0x90, 60, 100);
    // Renders block after block, up to 3000, until the engine holds an open failure; each block
    // waits up to 20 seconds for the stream work, and a timeout ends the test at once.
    for (int block = 0; block < 3000 && !Engine().StreamOpenFailuresWaiting(); ++block) {
        enginetest::Render(Engine());
        ASSERT_TRUE(Engine().WaitForStreams(std::chrono::seconds(20)));
    }
    ASSERT_TRUE(Engine().StreamOpenFailuresWaiting());
    host.ClearRecords();
    // In the background the failure must only post the notification and keep its message.
    app->TakeOffDuty();
    Pass();
    EXPECT_TRUE(AlertTexts().empty());
    EXPECT_TRUE(app->IsNotificationPosted());

    app->PutOnDuty(app.get());
    Pass();
    // The message names the file by its name alone, not its folder.
    EXPECT_EQ(AlertTexts(), (std::vector<std::string>{GetParam().message}));
    EXPECT_FALSE(app->IsNotificationPosted());
    EXPECT_EQ(Engine().ready.load(), 1);  // still loaded
    host.ClearRecords();
    // A third pass must not name the file again.
    Pass();
    EXPECT_TRUE(AlertTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, IdleTaskStreamTest,
    ::testing::Values(
        StreamedFileChange{"Deleted", [](const std::string& path) { ASSERT_EQ(std::remove(path.c_str()), 0); },
                           "The sample file to stream from disk is no longer there; only its first part will play: "
                           "long.raw"},
        StreamedFileChange{"ReplacedByAnother",
                           [](const std::string& path) {
                               // Written under a second name and then renamed over the loaded
                               // file, so the path now leads to a different file with other
                               // contents.
                               enginetest::WriteSampleFile(path + ".new", enginetest::Sine(0.01, 90000, 0.5));
                               ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
                           },
                           "The sample file to stream from disk was replaced or changed since it was loaded; only "
                           "its first part will play: long.raw"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
