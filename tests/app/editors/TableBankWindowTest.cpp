/*
 * Drives a bank window over a fresh DRBank whose first argument is the fixture's top object.
 * ItemFor wraps a file spec and type into a single HFS-flavor drop item, so drops reach the window
 * through the host as a user's drag would. Cell validation, drops, the file chooser and the
 * row-instrument command are then checked against the bank's stored values and the alerts the host
 * recorded.
 */
#include "TableFixture.h"
#include "app/editors/DRBankWindow.h"
#include "foundation/utilities/StringUtils.h"
#include "platform/powerplant/LDragAndDrop.h"

namespace {

class BankTable : public TableFixture {
protected:
    void SetUp() override {
        TableFixture::SetUp();
        bank = new DRBank(&top, nullptr, nullptr, true);
        window = WindowOf<DRBankWindow>(bank);
        ASSERT_NE(window, nullptr);
    }
    PP::HostWindowClient::DropItem ItemFor(const std::string& name, OSType type) {
        HFSFlavor flavor;
        flavor.fileType = type;
        flavor.fileSpec = SpecFor(name);
        PP::HostWindowClient::DropItem item;
        item.flavors.push_back({flavorTypeHFS, EncodeHFSFlavor(flavor)});
        return item;
    }
    DRBank* bank = nullptr;
    DRBankWindow* window = nullptr;
};

TEST_F(BankTable, TypedValuesAreCheckedAgainstEachColumnsRange) {
    bank->SetInstFile(0, SpecFor("piano"));
    struct Case {
        int column;
        const char* typed;
        const char* message;  // empty: accepted
    };
    const Case cases[] = {
        {2, "-1", "MIDI channel must be between 0 (no channel) and 16"},
        {3, "-1", "Output must be between 1 and 4"},
        {4, "-1", "Level must be between 1 and 127"},
        {7, "-1", "Patch must be between 0 (no patch number) and 128"},
        {8, "-1", "Bank must be between 0 (no bank number) and 128"},
        {5, "-64", ""},
        {5, "64", "Pan must be between -64 and 63"},
        {6, "-120", ""},
        {6, "121", "Transpose must be between -120 and 120"},
        {6, "-121", "Transpose must be between -120 and 120"},
        {6, "120", ""},
        {5, "63", ""},
    };
    for (const Case& c : cases) {
        host.ClearRecords();
        Str255 text;
        CToPascalStr(c.typed, text);
        // An empty message marks a case as accepted; a rejected case must raise exactly that one
        // alert.
        const bool valid = c.message[0] == 0;
        EXPECT_EQ(window->ValidateCell(c.column, 0, text), valid) << c.column << " " << c.typed;
        EXPECT_EQ(AlertTexts().size(), valid ? 0u : 1u);
        if (!valid) {
            EXPECT_EQ(AlertTexts()[0], c.message);
        }
    }
    // Accepted texts are stored: the last accepted pan, 63, is expected back as 127, and the last
    // transpose as 120.
    EXPECT_EQ(bank->GetPan(0), 127);
    EXPECT_EQ(bank->GetTranspose(0), 120);
}

TEST_F(BankTable, DroppedInstrumentsFillEmptyRowsThenAddRows) {
    std::vector<PP::HostWindowClient::DropItem> items;
    for (int i = 0; i < 20; ++i) {
        items.push_back(ItemFor("inst" + std::to_string(i), FourCC("DRIN")));
        // One AIFF among the twenty instruments makes 21 dropped items, and the AIFF does not
        // become a row.
        if (i == 3) items.push_back(ItemFor("sample.aif", FourCC("AIFF")));
    }
    window->Show();
    ASSERT_TRUE(host.Drop(window, Point{80, 100}, items));
    EXPECT_EQ(window->GetDroppedCount(), 21);
    EXPECT_EQ(window->GetNumRows(), 16);  // nothing happens inside the drag
    // The queued files are handled at idle: the 16 empty rows fill first, then four rows are added
    // for the remaining instruments.
    host.RunIdle();
    EXPECT_EQ(window->GetDroppedCount(), 0);
    ASSERT_EQ(window->GetNumRows(), 20);
    for (int row = 0; row < 20; ++row) {
        // Channels cycle from 1 to 16 and patches count from 1, so row 16 gets channel 1 and patch
        // 17.
        EXPECT_EQ(bank->GetMidiChnl(row), row % 16 + 1);
        EXPECT_EQ(bank->GetPatch(row), row + 1);
        EXPECT_EQ(TextOf(window->GetCellPane(row, 1)), "inst" + std::to_string(row));
        EXPECT_TRUE(window->GetCellPane(row, 4)->IsEnabled());
    }
    EXPECT_TRUE(bank->IsModified());
}

TEST_F(BankTable, ADropQueuesAtMost1508Files) {
    std::vector<PP::HostWindowClient::DropItem> items(1509, ItemFor("notes.txt", FourCC("TEXT")));
    window->Show();
    ASSERT_TRUE(host.Drop(window, Point{80, 100}, items));
    // The 1509 dropped items leave kMaxDroppedFiles in the queue; text files add no rows and leave
    // the bank unmodified.
    EXPECT_EQ(window->GetDroppedCount(), kMaxDroppedFiles);
    host.RunIdle();
    EXPECT_EQ(window->GetDroppedCount(), 0);
    EXPECT_EQ(window->GetNumRows(), 16);  // no instrument among them
    EXPECT_FALSE(bank->IsModified());
}

TEST_F(BankTable, ChoosingAnInstrumentFillsUnsetValuesFromTheRow) {
    window->ChangeNumRows(40);
    host.ScriptChooseFile(SpecFor("strings"));
    window->ChooseInstrument(40);
    ASSERT_FALSE(host.FileRequests().empty());
    EXPECT_EQ(host.FileRequests().back().prompt, "Choose the instrument of row 41:");
    EXPECT_EQ(host.FileRequests().back().types, std::vector<OSType>{FourCC("DRIN")});
    // Row 40 counted from zero is row 41 in the prompt; its unset channel becomes 40 % 16 + 1 = 9
    // and its patch becomes 41.
    EXPECT_EQ(bank->GetMidiChnl(40), 9);
    EXPECT_EQ(bank->GetPatch(40), 41);
    EXPECT_EQ(TextOf(window->GetCellPane(40, 2)), "9");
    host.ScriptCancel();
    window->ChooseInstrument(41);
    // Cancelling the chooser leaves the row's file name empty.
    EXPECT_EQ(bank->GetInstFile(41).name[0], 0);
}

}  // namespace

namespace {

TEST_F(BankTable, OpeningTheSelectedRowsInstrumentPassesTheRow) {
    Boolean enabled = true, usesMark = false;
    UInt16 mark = 0;
    Str255 name;
    window->FindCommandStatus(cmd_OpenRowInstrument, enabled, usesMark, mark, name);
    // With no row selected the command is off; a click on row 7, which has a file, turns it on.
    EXPECT_FALSE(enabled);
    bank->SetInstFile(7, SpecFor("organ"));
    window->Show();
    ClickPane(window, window->GetCellPane(7, 0));
    EXPECT_EQ(window->GetSelectedRow(), 7);
    window->FindCommandStatus(cmd_OpenRowInstrument, enabled, usesMark, mark, name);
    EXPECT_TRUE(enabled);
    window->ObeyCommand(cmd_OpenRowInstrument, nullptr);
    ASSERT_EQ(top.opened.size(), 1u);  // the bank hands the row's file on
    // top records each file the bank asked it to open, and the name is a Pascal string with its
    // length byte first.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(top.opened[0].name + 1), top.opened[0].name[0]), "organ");
}

}  // namespace
