// Plug-in documents: every command taken and ignored, and every file given
// back when the document goes (a host loads many of them over its life).
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>

#include "../ModelTestSupport.h"
#include "model/DRInst.h"

using namespace modeltest;

namespace {

int OpenDescriptors() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir) != nullptr) ++count;
        ::closedir(dir);
    }
    return count;
}

TEST(PluginDocTest, LoadedDocumentsCloseTheirFiles) {
    PP::HeadlessHost host;
    TempFolder folder;
    ASSERT_TRUE(WriteSample(folder / "s.wav", SampleSpec{}));
    ASSERT_TRUE(SaveInstrumentFile(folder / "i.drin", 1,
                                   [&](DRInst& inst) { inst.SetSndFile(0, SpecFor(folder / "s.wav")); }));
    const int before = OpenDescriptors();
    for (int i = 0; i < 50; ++i) {
        DRInst inst(SpecFor(folder / "i.drin"), nullptr);
        EXPECT_EQ(inst.GetNumRows(), 1);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(PluginDocTest, EveryCommandIsTakenAndNothingHappens) {
    DRInst inst(nullptr);
    const CommandT commands[] = {cmd_DocChanged, cmd_StopIfPlaying, cmd_PlayInst, 1270, cmd_SortColumn1, 5, 6, 99999};
    for (CommandT command : commands) {
        EXPECT_TRUE(inst.ObeyCommand(command, nullptr)) << command;
    }
    EXPECT_EQ(inst.GetPlayChannel(), 1);
    EXPECT_FALSE(inst.IsSpecified());
    Str255 text{3, 'a', 'b', 'c'};
    inst.NumToNote(60, text);  // note names are the application's
    EXPECT_EQ(text[0], 3);
}

}  // namespace
