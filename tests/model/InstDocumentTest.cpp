// The instrument document in the application: the change chain (1203, 1290,
// 1334) through the audio output's hooks, play channels, saving to a new file
// and the commands' status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "ModelTestSupport.h"
#include "model/DRInst.h"
#include "platform/carbon/LException.h"
#include "platform/powerplant/LWindow.h"

using namespace modeltest;

namespace {

// Stands for the application's audio output: records what it was asked.
class RecordingPlayer : public DRInstPlayer {
public:
    // Installs itself as DRInst's player and removes itself when destroyed, so no document made
    // after a test reports to a recorder that is gone.
    RecordingPlayer() { DRInst::SetPlayer(this); }
    ~RecordingPlayer() override { DRInst::SetPlayer(nullptr); }
    // Each call is kept as text with its channel, so tests can compare the exact sequence.
    void ReloadPlayingInst(DRInst*, int channel) override { calls.push_back("reload " + std::to_string(channel)); }
    void StopIfPlaying(DRInst*) override { calls.push_back("stop"); }
    void PlayInst(DRInst*, int channel) override { calls.push_back("play " + std::to_string(channel)); }
    std::vector<std::string> calls;
};

class InstDocumentTest : public ::testing::Test {
protected:
    PP::HeadlessHost host;
    // Declared before inst, so the player is registered before the document is built and is still
    // registered while the document is destroyed, since members are destroyed in reverse order.
    RecordingPlayer player;
    DRInst inst{nullptr};
};

TEST_F(InstDocumentTest, SettersSendTheChangeChainOnlyWhenSomethingChanged) {
    inst.SetPitch(0, -1);  // the value it has
    EXPECT_TRUE(player.calls.empty());
    EXPECT_FALSE(inst.IsModified());
    // A real change reloads on the play channel, 1 by default, and marks the document modified.
    inst.SetPitch(0, 60);
    EXPECT_EQ(player.calls, (std::vector<std::string>{"reload 1"}));
    EXPECT_TRUE(inst.IsModified());

    player.calls.clear();
    const FSSpec same = inst.GetSndFile(0);
    inst.SetSndFile(0, same);  // always: the sample on disk may have changed
    EXPECT_EQ(player.calls, (std::vector<std::string>{"stop", "reload 1"}));

    player.calls.clear();
    inst.ClearRow(3);
    EXPECT_EQ(player.calls, (std::vector<std::string>{"stop"}));
}

TEST_F(InstDocumentTest, PlayChannelStartsAtOneAndFollowsThePlayCommands) {
    inst.ObeyCommand(cmd_PlayInst, nullptr);
    // Command 1270 plays on channel 8 and leaves 8 as the play channel.
    inst.ObeyCommand(1270, nullptr);
    EXPECT_EQ(player.calls, (std::vector<std::string>{"play 1", "play 8"}));
    EXPECT_EQ(inst.GetPlayChannel(), 8);
}

TEST_F(InstDocumentTest, SortingByAnyColumnRewritesAndMarksModified) {
    inst.ObeyCommand(cmd_SortColumn10 + 1, nullptr);  // not a sort command: passed on
    EXPECT_FALSE(inst.IsModified());
    // Sorting stops playback, then reloads, the same sequence as setting a row's file.
    inst.DoSort(12);
    EXPECT_TRUE(inst.IsModified());
    EXPECT_EQ(player.calls, (std::vector<std::string>{"stop", "reload 1"}));
}

TEST_F(InstDocumentTest, SaveAsMakesAFileOfTheInstrumentsOwnType) {
    TempFolder folder;
    FSSpec spec = SpecFor(folder / "new.drin");
    inst.SetLevel(0, 99);
    inst.DoAESave(spec, 0x2A2A2A2A);  // '****'
    FInfo info;
    ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
    // Asked for '****', the file still gets the instrument's own type and creator.
    EXPECT_EQ(info.fdType, FourCC("DRIN"));
    EXPECT_EQ(info.fdCreator, FourCC("Drvu"));
    EXPECT_TRUE(inst.IsSpecified());
    EXPECT_FALSE(inst.IsModified());
    DRInst back(spec, nullptr);
    EXPECT_EQ(back.GetLevel(0), 99);
}

TEST_F(InstDocumentTest, SaveIsEnabledForChangesOrNoFileAndRevertOnlyWithAFile) {
    Boolean enabled = false, usesMark = false;
    UInt16 mark = 0;
    Str255 name{};
    // A new document has no file, so Save is enabled though nothing changed, while Revert has
    // nothing to go back to.
    inst.FindCommandStatus(cmd_Save, enabled, usesMark, mark, name);
    EXPECT_TRUE(enabled);
    inst.FindCommandStatus(cmd_Revert, enabled, usesMark, mark, name);
    EXPECT_FALSE(enabled);
    inst.FindCommandStatus(1265, enabled, usesMark, mark, name);
    EXPECT_TRUE(enabled);
}

TEST_F(InstDocumentTest, ReadOnlyRevertReopensTheForkReadOnly) {
    TempFolder folder;
    FSSpec spec = SpecFor(folder / "r.drin");
    inst.SetLevel(0, 50);
    inst.DoAESave(spec, 0x2A2A2A2A);
    // Opened with the two-argument constructor. After DoRevert the level on disk is back, and the
    // document is unmodified and reports no file spec of its own.
    DRInst readOnly(spec, nullptr);
    readOnly.SetLevel(0, 10);
    readOnly.DoRevert();
    EXPECT_EQ(readOnly.GetLevel(0), 50);
    EXPECT_FALSE(readOnly.IsModified());
    EXPECT_FALSE(readOnly.IsSpecified());
}

}  // namespace

namespace {

// Stands for the application: records the commands that reach it.
class RecordingCommander : public LCommander {
public:
    RecordingCommander() : LCommander(nullptr) {}
    // Accepts every command, keeping each parameter so the test can see which document sent it.
    bool ObeyCommand(CommandT command, void* param) override {
        commands.push_back(command);
        params.push_back(param);
        return true;
    }
    std::vector<CommandT> commands;
    std::vector<void*> params;
};

TEST(InstDocumentApp, OpensItsFileUnderTheApplicationAndTellsItWhenItGoes) {
    PP::HeadlessHost host;
    TempFolder folder;
    FSSpec spec = SpecFor(folder / "a.drin");
    {
        DRInst made(nullptr);
        made.SetLevel(2, 77);
        made.DoAESave(spec, FourCC("DRIN"));
    }
    RecordingCommander app;
    auto* inst = new DRInst(&app, &spec, nullptr, false);
    EXPECT_EQ(inst->GetLevel(2), 77);
    EXPECT_TRUE(inst->IsSpecified());
    EXPECT_FALSE(inst->IsReadOnly());
    ASSERT_FALSE(app.commands.empty());
    EXPECT_EQ(app.commands.front(), cmd_CloseAbout);
    delete inst;
    EXPECT_EQ(app.commands.back(), cmd_InstDeleted);
    // Only the pointer value is compared; the document it names is already deleted.
    EXPECT_EQ(app.params.back(), inst);
}

}  // namespace

namespace {

// Stands for the instrument's table window: records what the document asks of it.
struct RecordingView : DRDocView {
    void UpdateRow(int) override {}
    void UpdateAllRows() override { ++redraws; }
    void SetTitle(ConstStr255Param) override {}
    void KeepPositionIn(LFile* file) override { positionFile = file; }
    void ShowAsNew() override { shownAsNew = true; }
    int redraws = 0;
    LFile* positionFile = nullptr;
    bool shownAsNew = false;
};
// Global, because the window maker is a plain function pointer and has nowhere else to reach the
// view.
RecordingView gView;

LWindow* PlainWindow(DRInst* inst) {
    // Reset for each window so counts never carry over between documents.
    gView = RecordingView{};
    inst->SetView(&gView);
    return new LWindow(SWindowInfo{}, inst);
}

// A commander that will not give up being the target (an edit in progress).
class StubbornTarget : public LCommander {
public:
    StubbornTarget() : LCommander(nullptr) {}
    // Refusing here is what stops Save and quitting in the test below.
    bool AllowDontBeTarget(LCommander*) override { return false; }
};

std::string Title(LWindow* window) {
    Str255 title{};
    window->GetDescriptor(title);
    return TextOf(title);
}

class InstWindowTest : public ::testing::Test {
protected:
    void SetUp() override { DRInst::SetWindowMaker(&PlainWindow); }
    // Cleared so later tests build documents without this window maker.
    void TearDown() override { DRInst::SetWindowMaker(nullptr); }
    PP::HeadlessHost host;
};

TEST_F(InstWindowTest, UntitledDocumentsAreNumberedWhileTheirNamesAreTaken) {
    // All three stay alive, so each one's name is still taken when the next is titled.
    auto first = std::make_unique<DRInst>(nullptr, nullptr, nullptr, true);
    auto second = std::make_unique<DRInst>(nullptr, nullptr, nullptr, true);
    auto third = std::make_unique<DRInst>(nullptr, nullptr, nullptr, true);
    EXPECT_EQ(Title(first->GetWindow()), "untitled");
    EXPECT_EQ(Title(second->GetWindow()), "untitled 2");
    EXPECT_EQ(Title(third->GetWindow()), "untitled 3");
}

TEST_F(InstWindowTest, NothingIsSavedOrClosedWhileTheTargetRefusesToLetGo) {
    TempFolder folder;
    FSSpec spec = SpecFor(folder / "s.drin");
    DRInst inst(nullptr, nullptr, nullptr, true);
    inst.DoAESave(spec, FourCC("DRIN"));
    inst.SetLevel(0, 5);
    StubbornTarget editor;
    ASSERT_TRUE(LCommander::SwitchTarget(&editor));
    EXPECT_TRUE(inst.ObeyCommand(cmd_Save, nullptr));  // handled, nothing saved
    EXPECT_TRUE(inst.IsModified());
    // Closing is refused too while the editor holds the target.
    EXPECT_FALSE(inst.AttemptQuitSelf(0));
    DRInst saved(spec, nullptr);
    // The file still has the level from before SetLevel(0, 5), the -1 of an untouched row.
    EXPECT_EQ(saved.GetLevel(0), -1);
}

// The window keeps its position in the instrument's file ('WDAT'), but not
// in a file that was opened read-only.
TEST_F(InstWindowTest, WindowKeepsItsPositionOnlyInAWritableFile) {
    TempFolder folder;
    FSSpec spec = SpecFor(folder / "w.drin");
    {
        DRInst made(nullptr);
        made.DoAESave(spec, FourCC("DRIN"));
    }
    {
        DRInst inst(nullptr, &spec, nullptr, true);
        // Opened writable, the view is given the file to keep its position in.
        EXPECT_NE(gView.positionFile, nullptr);
        EXPECT_FALSE(gView.shownAsNew);
        EXPECT_GT(gView.redraws, 0);
        inst.SetView(nullptr);
    }
    // chattr +i makes the file immutable so the document opens it read-only; where this process
    // may not set the flag, the test is skipped.
    if (std::system(("chattr +i '" + (folder / "w.drin") + "' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "cannot refuse writing here";
    }
    {
        DRInst inst(nullptr, &spec, nullptr, true);
        EXPECT_TRUE(inst.IsReadOnly());
        EXPECT_EQ(gView.positionFile, nullptr);
        inst.SetView(nullptr);
    }
    // The flag is cleared again, as an immutable file could not be removed with the folder.
    std::system(("chattr -i '" + (folder / "w.drin") + "'").c_str());
}

}  // namespace

TEST(InstPrint, WithoutItsPrintoutLayoutPrintingThrows) {
    PP::HeadlessHost host;
    DRInst inst(nullptr);
    try {
        // Returning normally is a failure; the expected path is the throw with err_NilPointer.
        inst.DoPrint();
        ADD_FAILURE() << "printed without a printout";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), err_NilPointer);
    }
}

TEST(InstSaveAs, ChosenFileGetsTheInstrumentAndReplacingDeletesTheOldOne) {
    PP::HeadlessHost host;
    TempFolder folder;
    std::ofstream(folder / "taken.drin") << "something else";
    FSSpec spec = SpecFor(folder / "taken.drin");
    // The scripted dialog picks the existing file and confirms replacing it.
    host.ScriptSaveAs(spec, true);
    DRInst inst(nullptr);
    inst.SetLevel(1, 42);
    FSSpec chosen;
    ASSERT_TRUE(inst.AskSaveAs(chosen, false));
    // The document now uses the chosen spec, and its content has replaced the old text.
    EXPECT_TRUE(inst.UsesFileSpec(spec));
    EXPECT_FALSE(inst.IsModified());
    DRInst back(spec, nullptr);
    EXPECT_EQ(back.GetLevel(1), 42);
    // A cancelled dialog makes AskSaveAs return false.
    host.ScriptCancel();
    EXPECT_FALSE(inst.AskSaveAs(chosen, false));
}
