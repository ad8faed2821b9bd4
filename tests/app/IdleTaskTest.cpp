// The idle task: engine errors reported in their order and followed by one
// unload, or marked once while the application is in the background; CoreMIDI
// set-up changes reach the MIDI input window.
#include "AppFixture.h"
#include "FakeWindows.h"
#include "app/AudioMidiLink.h"
#include "engine/CDRE.h"

namespace {

class IdleTaskTest : public AppFixture {
protected:
    void TearDown() override {
        RegisterAudioMidiLink({});
        AppFixture::TearDown();
    }
    void Pass() { app->SpendTime(EventRecord{}); }
};

TEST_F(IdleTaskTest, RaisedErrorFlagsGiveTheirAlertsInOrderThenOneUnload) {
    Start();
    host.ClearRecords();
    gEngine->ready = 1;
    gEngine->recordWriteError = 1;
    gEngine->midiOverflowError = 1;
    Pass();
    EXPECT_EQ(AlertTexts(), (std::vector<std::string>{"MIDI buffer overflow - bank unloaded",
                                                      "Error writing to output file - bank unloaded"}));
    EXPECT_EQ(gEngine->midiOverflowError.load(), 0);
    EXPECT_EQ(gEngine->recordWriteError.load(), 0);
    EXPECT_EQ(gEngine->ready.load(), 0);  // unloaded
    host.ClearRecords();
    Pass();
    EXPECT_TRUE(AlertTexts().empty());

    gEngine->streamBufferError = 1;
    Pass();
    EXPECT_EQ(AlertTexts(), (std::vector<std::string>{
                                "Error  allocating memory for disk streaming. Please assign more memory to Dorvu."}));
}

TEST_F(IdleTaskTest, InTheBackgroundAnErrorIsMarkedOnceAndReportedOnReturn) {
    Start();
    host.ClearRecords();
    app->TakeOffDuty();
    gEngine->midiOverflowError = 1;
    Pass();
    Pass();
    EXPECT_TRUE(AlertTexts().empty());
    EXPECT_TRUE(app->IsNotificationPosted());
    EXPECT_EQ(app->GetNotificationCount(), 1);
    EXPECT_EQ(gEngine->midiOverflowError.load(), 1);

    app->PutOnDuty(app.get());
    Pass();
    EXPECT_EQ(AlertTexts(), (std::vector<std::string>{"MIDI buffer overflow - bank unloaded"}));
    EXPECT_FALSE(app->IsNotificationPosted());
}

TEST_F(IdleTaskTest, AChangedMidiSetUpRebuildsTheSourceMenuAndReconnects) {
    static bool changed = false;
    static int connects = 0;
    AudioMidiLink link;
    link.connectCoreMIDISource = [] { ++connects; };
    link.midiSetupChanged = []() -> Boolean { return changed; };
    link.clearMIDISetupChanged = [] { changed = false; };
    RegisterAudioMidiLink(link);
    fakes::RegisterAll();
    Start();
    app->ProcessCommand(cmd::OpenMidiInputWindow);
    auto* midi = dynamic_cast<fakes::MidiInput*>(app->GetMidiInputWindow());
    ASSERT_NE(midi, nullptr);
    const int connectsBefore = connects;

    changed = true;
    Pass();
    Pass();
    EXPECT_EQ(midi->menuUpdates, 1);
    EXPECT_EQ(connects, connectsBefore + 1);
    EXPECT_FALSE(changed);
}

}  // namespace
