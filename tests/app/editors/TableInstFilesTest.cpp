// Sample files chosen for a row or dropped on the instrument window, made at
// test time with sox (and a 'smpl' chunk of our own for a root key).
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "TableFixture.h"
#include "app/editors/DRInstWindow.h"
#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/ResourceFork.h"
#include "platform/powerplant/LDragAndDrop.h"

namespace {

// Writes v as four little-endian bytes at offset at, so the caller must have room for at + 4
// bytes; for example, 36 becomes the bytes 36, 0, 0, 0.
void Put32LE(std::vector<char>& bytes, std::size_t at, UInt32 v) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Runs the sample-file tests on a shown instrument window, so drops and clicks reach its panes,
// and makes every sample inside the test's own folder.
class InstFiles : public InstFixture {
protected:
    void SetUp() override {
        InstFixture::SetUp();
        window->Show();
    }
    // Makes 0.01 s of a 440 Hz sine, mono at 22050 Hz (about 220 frames), with the given sox
    // options. A failing command is recorded as a test failure, but the path is still returned.
    std::string Sox(const std::string& name, const std::string& options) {
        const std::string path = (mFolder / name).string();
        const std::string command = "sox -q -n -r 22050 -c 1 " + options + " '" + path + "' synth 0.01 sine 440";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }
    // A 16-bit WAVE file whose 'smpl' chunk names its root key.
    std::string WaveWithRoot(const std::string& name, UInt32 root) {
        // Adds a 'smpl' chunk (8-byte chunk header plus a 36-byte body) after what sox wrote. The
        // RIFF size at offset 4 is then rewritten to the file length minus 8, so readers walk on
        // to the new chunk.
        const std::string path = Sox(name, "-b 16 -t wav");
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<char> chunk(8 + 36, 0);
        std::copy_n("smpl", 4, chunk.begin());
        Put32LE(chunk, 4, 36);
        Put32LE(chunk, 8 + 12, root);  // the MIDI unity note
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        Put32LE(bytes, 4, static_cast<UInt32>(bytes.size() - 8));
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // The flavor is made while the file still has its old path. The file is then renamed, and the
    // spec points at the new name, so only the suffix and the forced file type say what kind of
    // file it is.
    PP::HostWindowClient::DropItem ItemAs(const std::string& path, OSType type, const std::string& name) {
        HFSFlavor flavor;
        EXPECT_TRUE(MakeHFSFlavorForPath(path, &flavor));
        flavor.fileType = type;
        std::filesystem::rename(path, mFolder / name);
        flavor.fileSpec = SpecFor(name);
        return {{{flavorTypeHFS, EncodeHFSFlavor(flavor)}}};
    }
    // Rows are read only after the host's idle pass has run following the drop.
    void DropAndIdle(const std::vector<std::string>& paths) {
        ASSERT_TRUE(host.DropFiles(window, Point{100, 100}, paths));
        host.RunIdle();
    }
    // Gives the row's eight values in a fixed order, so a whole row can be compared with one
    // vector.
    std::vector<int> Row(int row) const {
        return {inst->GetResNum(row), inst->GetLoNote(row), inst->GetHiNote(row), inst->GetPitch(row),
                inst->GetPan(row),    inst->GetMinVel(row), inst->GetMaxVel(row), inst->GetLevel(row)};
    }
};

// Three AIFF files with no root key bring up one prompt for the first key. With middle C at 60,
// "C4" is 60, so the roots run 60, 61, 62. The first range starts at 1, each next range starts one
// above the last one's high note, and the last ends at 127.
TEST_F(InstFiles, SamplesWithoutRootKeysAskForTheFirstKeyAndMakeAKeyMap) {
    const std::string a = Sox("a.aif", "-b 16 -t aiff"), b = Sox("b.aif", "-b 16 -t aiff"),
                      c = Sox("c.aif", "-b 16 -t aiff");
    host.ScriptOneString("C4");
    DropAndIdle({a, b, c});
    ASSERT_EQ(host.OneStringRequests().size(), 1u);
    EXPECT_EQ(Row(0), (std::vector<int>{kResNumAIFF, 1, 60, 60, 64, 1, 127, 127}));
    EXPECT_EQ(Row(1), (std::vector<int>{kResNumAIFF, 61, 61, 61, 64, 1, 127, 127}));
    EXPECT_EQ(Row(2), (std::vector<int>{kResNumAIFF, 62, 127, 62, 64, 1, 127, 127}));
    EXPECT_EQ(TextOf(window->GetCellPane(1, 1)), "b.aif");
    EXPECT_TRUE(window->GetCellPane(2, 10)->IsEnabled());
    EXPECT_TRUE(inst->IsModified());
}

// The files are dropped high first, yet the rows come out in root order (48, then 72), with the
// split at 60, between them. The u-law file is skipped without a prompt.
TEST_F(InstFiles, RootKeysOfTheFilesPlaceThemWithoutAsking) {
    const std::string low = WaveWithRoot("low.wav", 48), high = WaveWithRoot("high.wav", 72);
    const std::string notPcm = Sox("ulaw.wav", "-e u-law -t wav");
    DropAndIdle({high, notPcm, low});
    EXPECT_TRUE(host.OneStringRequests().empty());
    EXPECT_EQ(Row(0), (std::vector<int>{kResNumWAVE, 1, 60, 48, 64, 1, 127, 127}));
    EXPECT_EQ(Row(1), (std::vector<int>{kResNumWAVE, 61, 127, 72, 64, 1, 127, 127}));
    EXPECT_TRUE(window->IsRowEmpty(2));  // the u-law file is not taken
}

// Both files hold WAVE data but are typed 'TEXT'. Since row 1 stays empty, only the lowercase
// ".wav" suffix is taken, and ".Wav" is not.
TEST_F(InstFiles, ASuffixNamesTheKindOfAFileOfAnotherType) {
    const std::string wav = Sox("x.raw", "-b 16 -t wav");
    const std::string other = Sox("y.raw", "-b 16 -t wav");
    host.ScriptOneString("C4");
    ASSERT_TRUE(host.Drop(window, Point{100, 100},
                          {ItemAs(wav, FourCC("TEXT"), "x.wav"), ItemAs(other, FourCC("TEXT"), "y.Wav")}));
    host.RunIdle();
    EXPECT_EQ(inst->GetResNum(0), kResNumWAVE);
    EXPECT_TRUE(window->IsRowEmpty(1));
}

// Clicking the file cell is done as a command carrying that cell's pane ID. The prompt counts rows
// from 1, so row index 3 is "row 4". The root 50 comes from the 'smpl' chunk, and the key range is
// left at 1 to 127.
TEST_F(InstFiles, ChoosingARowsFileFillsItsUnsetValues) {
    host.ScriptChooseFile(SpecFor(std::filesystem::path(WaveWithRoot("root.wav", 50)).filename()));
    window->ObeyCommand(window->GetPaneID(3, 1), nullptr);  // the file cell of row 3 clicked
    ASSERT_FALSE(host.FileRequests().empty());
    EXPECT_EQ(host.FileRequests().back().title, "Choose Sample");
    EXPECT_EQ(host.FileRequests().back().prompt, "Choose the sample of row 4:");
    EXPECT_EQ(host.FileRequests().back().kindName, "Sample files");
    EXPECT_EQ(Row(3), (std::vector<int>{kResNumWAVE, 1, 127, 50, 64, 1, 127, 127}));
    EXPECT_EQ(TextOf(window->GetCellPane(3, 2)), "WAVE");
    EXPECT_FALSE(window->GetCellPane(3, 2)->IsEnabled());  // no 'snd ' resources to choose
    EXPECT_TRUE(window->GetCellPane(3, 5)->IsEnabled());
    EXPECT_TRUE(inst->IsModified());

    // On a WAVE row there is nothing to choose, so the window beeps once and keeps the kind.
    window->ChooseSoundResource(3);
    EXPECT_EQ(host.Beeps(), std::vector<SInt16>{60});
    EXPECT_EQ(inst->GetResNum(3), kResNumWAVE);

    // A cancelled file dialog leaves row 4 untouched.
    host.ScriptCancel();
    window->ChooseSampleFile(4);
    EXPECT_TRUE(window->IsRowEmpty(4));
}

// A file that does not load is refused with one message naming it, and its
// row stays as it was; dropped, it is passed over without a word.
TEST_F(InstFiles, AFileThatDoesNotLoadFillsNoRow) {
    struct Case {
        const char* name;
        std::string contents;  // empty: made by sox with `soxOptions`
        const char* soxOptions;
    };
    // Each case is a file that is not a usable sample: too short, plain text under sample
    // suffixes, u-law data, or a WAVE header with no frames.
    const Case cases[] = {
        {"short.wav", "notes\n", ""},
        {"notes.wav", "These are my notes for the concert, not a sample.\n", ""},
        {"notes.aif", "These are my notes for the concert, not a sample.\n", ""},
        {"notes.sd2", "These are my notes for the concert, not a sample.\n", ""},
        {"ulaw.wav", "", "-e u-law -t wav"},
        {"empty.wav", "", "-b 16 -t wav"},
    };
    for (const Case& c : cases) {
        const std::string path = (mFolder / c.name).string();
        if (c.contents.empty()) {
            Sox(c.name, c.soxOptions);
            // Cuts the file to its 44-byte header, sets the RIFF size to 36 (44 - 8), and sets the
            // data size at offset 40 to 0.
            if (std::string(c.name) == "empty.wav") {  // the header alone: no frames
                std::filesystem::resize_file(path, 44);
                std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
                std::vector<char> header(44);
                f.read(header.data(), 44);
                Put32LE(header, 4, 36);
                Put32LE(header, 40, 0);
                f.seekp(0);
                f.write(header.data(), 44);
            }
        } else {
            std::ofstream(path) << c.contents;
        }
        // The records are cleared before each half, so each case's alert and prompt counts stand
        // alone.
        host.ClearRecords();
        host.ScriptChooseFile(SpecFor(c.name));
        window->ObeyCommand(window->GetPaneID(2, 1), nullptr);  // the file cell of row 2 clicked
        EXPECT_TRUE(window->IsRowEmpty(2)) << c.name;
        EXPECT_EQ(AlertTexts(), std::vector<std::string>{std::string("Dorvu can not read this file as a sample: ") + c.name})
            << c.name;
        // A refused file must not mark the instrument modified. Because nothing is changed, this
        // holds across every case in the loop.
        EXPECT_FALSE(inst->IsModified()) << c.name;

        host.ClearRecords();
        DropAndIdle({path});
        EXPECT_TRUE(window->IsRowEmpty(0)) << c.name;
        EXPECT_TRUE(host.Alerts().empty()) << c.name;
        EXPECT_TRUE(host.OneStringRequests().empty()) << c.name;
    }
}

}  // namespace

namespace {

// A format 1 'snd ' resource: one buffer command naming a standard sound
// header (base note, four samples) at offset 20.
std::vector<UInt8> SoundWithRoot(UInt8 root) {
    // The vector holds the command, the header and four more bytes. All of it starts as 0x80, so
    // the four trailing sample bytes stay 0x80, and root is the last header byte.
    const UInt8 command[] = {0, 1, 0, 1, 0, 5, 0, 0, 0, 0x80, 0, 1, 0x80, 0x51, 0, 0, 0, 0, 0, 20};
    const UInt8 header[] = {0, 0, 0, 0, 0, 0, 0, 4, 0x56, 0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, root};
    std::vector<UInt8> b(sizeof command + sizeof header + 4, 0x80);
    std::memcpy(b.data(), command, sizeof command);
    std::memcpy(b.data() + sizeof command, header, sizeof header);
    return b;
}

// The data fork is one byte, and the resource fork holds 128 "Piano" (root 48) and 129 "Bass"
// (root 36).
TEST_F(InstFiles, ASoundResourceIsChosenFromThePopupOfTheRowsFile) {
    const std::string path = (mFolder / "sounds").string();
    std::ofstream(path).put('x');
    ForkContents fork;
    fork.resources.push_back({FourCC("snd "), 128, 0, std::string("Piano"), SoundWithRoot(48)});
    fork.resources.push_back({FourCC("snd "), 129, 0, std::string("Bass"), SoundWithRoot(36)});
    ASSERT_EQ(WriteResourceForkOf(path, *BuildResourceFork(fork)), noErr);

    host.ScriptChooseFile(SpecFor("sounds"));
    window->ChooseSampleFile(0);
    EXPECT_EQ(inst->GetResNum(0), kResNumNone);  // another type: a resource is chosen next
    EXPECT_TRUE(window->GetCellPane(0, 2)->IsEnabled());
    EXPECT_FALSE(window->GetCellPane(0, 3)->IsEnabled());

    // The popup choice is scripted before the kind cell is clicked. Choice 2 picks the second
    // item, 129, and its root, 36, becomes the row's pitch.
    host.ScriptPopupChoice(2);
    window->ObeyCommand(window->GetPaneID(0, 2), nullptr);  // the kind cell clicked
    ASSERT_EQ(host.PopupRequests().size(), 1u);
    EXPECT_EQ(host.PopupRequests()[0].items[0].text, "128 Piano");
    EXPECT_EQ(host.PopupRequests()[0].items[1].text, "129 Bass");
    EXPECT_EQ(inst->GetResNum(0), 129);
    EXPECT_EQ(inst->GetPitch(0), 36);
    EXPECT_EQ(TextOf(window->GetCellPane(0, 2)), "129");
    EXPECT_TRUE(window->GetCellPane(0, 3)->IsEnabled());
    EXPECT_TRUE(host.Alerts().empty());

    // A file without sounds says so and changes nothing.
    std::ofstream((mFolder / "plain").string()).put('x');
    // This file has a resource fork, but its only resource is a 'TEXT' one.
    ForkContents other;
    other.resources.push_back({FourCC("TEXT"), 128, 0, std::nullopt, {1, 2}});
    ASSERT_EQ(WriteResourceForkOf((mFolder / "plain").string(), *BuildResourceFork(other)), noErr);
    // The file is set straight on the model, so the resource chooser is reached without the file
    // dialog.
    inst->SetSndFile(1, SpecFor("plain"));
    window->ChooseSoundResource(1);
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"File doesn't have any sound resources"});
    EXPECT_EQ(inst->GetResNum(1), kResNumNone);
}

}  // namespace
