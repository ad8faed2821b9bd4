/*
 * Drives the quick-set dialog of an instrument window, starting from InstFixture's open
 * instrument. SetUp sends cmd_OpenQuickSet to the window and finds the dialog. Tests then choose
 * popup items by pane ID, call Apply, and read the instrument back. In these tests pane 11 picks
 * the first row, 12 the last row, 13 the mode, 14 the kind and 16 the value.
 */
#include "TableFixture.h"
#include "app/editors/CQuickSetInstWindow.h"
#include "app/editors/DRInstWindow.h"
#include "platform/powerplant/LPopupButton.h"

namespace {

class QuickSet : public InstFixture {
protected:
    void SetUp() override {
        InstFixture::SetUp();
        window->ObeyCommand(cmd_OpenQuickSet, nullptr);
        dialog = WindowOf<CQuickSetInstWindow>(inst);
        ASSERT_NE(dialog, nullptr);
    }
    LPopupButton* Popup(PaneIDT id) { return dynamic_cast<LPopupButton*>(dialog->FindPaneByID(id)); }
    void Choose(PaneIDT id, SInt32 item) { Popup(id)->SetValue(item); }
    CQuickSetInstWindow* dialog = nullptr;
};

TEST_F(QuickSet, StartsSettingTheLowestKeyOfRowOne) {
    EXPECT_EQ(dialog->GetMode(), CQuickSetInstWindow::kModeSet);
    EXPECT_EQ(dialog->GetKind(), 1);
    EXPECT_EQ(dialog->GetFirstRow(), 1);
    EXPECT_EQ(dialog->GetLastRow(), 1);
    EXPECT_EQ(dialog->GetValue(), 1);
    EXPECT_EQ(Popup(11)->CountMenuItems(), 16);
    Choose(14, 8);  // level
    Choose(13, 2);  // scale
    EXPECT_EQ(dialog->GetKind(), 8);
    EXPECT_EQ(Popup(16)->CountMenuItems(), 201);
    EXPECT_EQ(Popup(16)->GetValue(), 101);
    // With level being scaled, the value popup offers 201 items and item 101 stands for 100, so
    // item n means n - 1 percent.
    EXPECT_EQ(dialog->GetValue(), 100);
}

TEST_F(QuickSet, ScalingClampsToTheKindsBounds) {
    inst->SetLevel(0, 100);
    inst->SetPan(1, 96);
    Choose(12, 2);
    Choose(14, 8);
    Choose(13, 2);
    Choose(16, 151);  // 150 %
    dialog->Apply();
    // Level 100 at 150 % gives 150, which is clamped to level's top of 127.
    EXPECT_EQ(inst->GetLevel(0), 127);
    Choose(14, 4);    // pan
    Choose(16, 51);   // 50 %
    dialog->Apply();
    // The expected 80 for pan 96 at 50 % matches halving the pan's offset from 64: 64 + (96 - 64)
    // / 2 = 80.
    EXPECT_EQ(inst->GetPan(1), 80);
    Choose(14, 3);    // the root key of empty rows (-1) becomes the minimum
    dialog->Apply();
    EXPECT_EQ(inst->GetPitch(0), 1);
}

TEST_F(QuickSet, SettingEnvelopesAndRangesThatChangeNothing) {
    Choose(14, 14);  // sustain
    Choose(16, 101); // 100
    Choose(11, 5);
    Choose(12, 3);
    EnvelopeWindowPacket before;
    inst->GetEnvelope(&before);
    before.envelopes.rows[4].sustain = 7;
    inst->SetEnvelope(&before);
    dialog->Apply();  // rows 5 to 3: nothing
    EnvelopeWindowPacket after;
    inst->GetEnvelope(&after);
    EXPECT_EQ(after.envelopes.rows[4].sustain, 7);
    Choose(12, 6);
    dialog->Apply();
    inst->GetEnvelope(&after);
    // With the last row now 6, rows 5 and 6 (indices 4 and 5) take sustain 100, and index 6 keeps
    // its old value.
    EXPECT_EQ(after.envelopes.rows[4].sustain, 100);
    EXPECT_EQ(after.envelopes.rows[6].sustain, before.envelopes.rows[6].sustain);

    Choose(14, 10);
    Choose(13, 2);
    dialog->Apply();
    ASSERT_EQ(AlertTexts().size(), 1u);
    EXPECT_EQ(AlertTexts()[0], "Use envelope setting can not be used with a scale command.");
}

}  // namespace
