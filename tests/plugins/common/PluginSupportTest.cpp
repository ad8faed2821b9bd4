// Scopes, the file chooser, the settings record's property form and the MIDI queue.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/types.h>

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/windows/CError.h"
#include "platform/carbon/Resources.h"
#include "platform/corefoundation/CFBundle.h"
#include "platform/host/headless/HeadlessHost.h"
#include "plugins/common/CBundleResource.h"
#include "plugins/common/CErrorDialogResource.h"
#include "plugins/common/DorvuVSTProgram.h"
#include "plugins/common/NavChooser.h"
#include "plugins/common/runtime/PluginMIDIQueue.h"
#include "plugins/common/runtime/PluginRenderer.h"
#include "tests/engine/EngineTestKit.h"

namespace {

TEST(PluginScopes, NestedErrorDialogScopesLeaveTheCustomModeOn) {
    CError::DontUseCustomError();
    {
        CErrorDialogResource outer;
        EXPECT_FALSE(CError::fCustomError);
        {
            CErrorDialogResource inner;
            EXPECT_FALSE(CError::fCustomError);
        }
        EXPECT_TRUE(CError::fCustomError);
    }
    EXPECT_TRUE(CError::fCustomError);
    CError::DontUseCustomError();
}

TEST(PluginScopes, BundleScopeRestoresTheCurrentResourceFile) {
    static const unsigned char bytes[] = {1, 2, 3};
    static const BuiltInResource table[] = {{FourCC("TEST"), 128, "Probe", bytes, 3}};
    CFBundleRegister({"org.dorvu.tests.scope", 0x01008000, table, 1, false});
    SInt16 before = CurResFile();
    {
        CBundleResource scope(CFSTR("org.dorvu.tests.scope"));
        EXPECT_NE(GetResource(FourCC("TEST"), 128), nullptr);
    }
    EXPECT_EQ(CurResFile(), before);
    {
        CBundleResource unknown(CFSTR("org.dorvu.tests.nobody"));
        EXPECT_EQ(CurResFile(), before);
    }
    EXPECT_EQ(CurResFile(), before);
}

TEST(PluginChooser, ChosenFileOrUnchangedSpecWhenCancelled) {
    PP::HeadlessHost host;
    FSSpec chosen{};
    chosen.parID = 77;
    chosen.name[0] = 1;
    chosen.name[1] = 'A';
    host.ScriptChooseFile(chosen);
    FSSpec out{};
    EXPECT_EQ(ChooseInstrumentOrBank(&out), noErr);
    EXPECT_EQ(std::memcmp(&out, &chosen, sizeof out), 0);
    ASSERT_EQ(host.FileRequests().size(), 1u);
    EXPECT_EQ(host.FileRequests()[0].prompt, "Select a Dorvu Instrument or Bank");
    EXPECT_EQ(host.FileRequests()[0].types, (std::vector<OSType>{FourCC("DRIN"), FourCC("DRBN")}));

    FSSpec untouched{};
    untouched.parID = 5;
    host.ScriptCancel();
    EXPECT_NE(ChooseInstrumentOrBank(&untouched), noErr);
    EXPECT_EQ(SInt32{untouched.parID}, 5);
}

TEST(SettingsRecord, PropertyFormIsCheckedAndClamped) {
    DorvuVSTProgram program;
    program.SetName("A name far longer than twenty-three characters");
    EXPECT_EQ(std::strlen(program.programName), 23u);
    program.SetName("Lead");
    program.fileSpec.parID = 42;
    program.fileSpec.name[0] = 3;
    std::memcpy(program.fileSpec.name + 1, "abc", 3);
    UInt8 bytes[kProgramBytes];
    ProgramToBytes(program, bytes);

    bytes[10] = 200;                                   // a name length past the field
    std::memset(bytes + 74, 'z', kProgramNameSize);    // a name without its zero
    SInt16 voices = 500, headroom = 9;
    std::memcpy(bytes + 2, &voices, 2);
    std::memcpy(bytes, &headroom, 2);
    bytes[98] = 9;
    DorvuVSTProgram read;
    ProgramFromBytes(bytes, kAUMaxHeadroomStep, read);
    EXPECT_EQ(read.fileSpec.name[0], 63);
    EXPECT_EQ(SInt32{read.fileSpec.parID}, 42);
    EXPECT_EQ(std::string(read.programName), std::string(23, 'z'));
    EXPECT_EQ(read.maxVoices, 64);
    EXPECT_EQ(read.headroomStep, 4);
    EXPECT_EQ(read.streamFlag, 1);
}

DorvuMIDIPacket Packet(UInt8 key, UInt32 frame) { return DorvuMIDIPacket{0x90, key, 100, 0, frame}; }

std::vector<UInt8> TakeKeys(TPluginMIDIQueue& queue, UInt32 first, UInt32 last) {
    std::vector<UInt8> keys;
    queue.TakeDue(first, last, [&](DorvuMIDIPacket& p) { keys.push_back(p.data1); });
    return keys;
}

TEST(PluginMIDIQueue, DuePacketsInOrderTheRestShiftedAndUnrenderedOnesDropped) {
    TPluginMIDIQueue queue;
    for (auto [key, frame] : {std::pair<UInt8, UInt32>{1, 40}, {2, 5}, {3, 600}, {4, 31}, {5, 32}, {8, 512}})
        queue.Append(Packet(key, frame));
    queue.TakeArrived();
    EXPECT_EQ(TakeKeys(queue, 0, 31), (std::vector<UInt8>{2, 4}));
    EXPECT_EQ(TakeKeys(queue, 32, 63), (std::vector<UInt8>{1, 5}));
    queue.EndBuffer(512);
    EXPECT_EQ(TakeKeys(queue, 0, 31), (std::vector<UInt8>{8}));   // 512 - 512: the next buffer's first frame
    EXPECT_EQ(TakeKeys(queue, 64, 95), (std::vector<UInt8>{3}));  // 600 - 512 = 88

    // A buffer that was not rendered drops what was due in it, keeps what comes later.
    queue.Append(Packet(6, 10));
    queue.Append(Packet(7, 700));
    queue.TakeArrived();
    queue.EndBuffer(512);
    EXPECT_EQ(queue.PendingCount(), 1u);
    for (int i = 0; i < 100; ++i) queue.EndBuffer(512);
    EXPECT_EQ(queue.PendingCount(), 0u);  // never wraps round to play hours later
}

// The engine's pan log, which it writes on the render thread at every voice
// start, serves as a probe inside a render call: it notes the slice window of
// each start, and at the first one it queues a note as a host's MIDI thread
// would while the render is inside that slice.
struct RenderProbe {
    TPluginRenderer* renderer = nullptr;
    std::vector<UInt32> startWindows;
};

ssize_t ProbeWrite(void* cookie, const char* bytes, size_t size) {
    auto* probe = static_cast<RenderProbe*>(cookie);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != '\n') continue;
        probe->startWindows.push_back(probe->renderer->WindowStart());
        if (probe->startWindows.size() == 1) probe->renderer->QueueMessage(0x90, 64, 100, 0, 0);
    }
    return static_cast<ssize_t>(size);
}

// A message queued while a render call is under way counts its offset from
// the frames that call has started: it plays that far into the next buffer.
TEST(PluginRenderer, AMessageQueuedDuringARenderKeepsItsPlaceInTime) {
    RenderProbe probe;
    FILE* log = fopencookie(&probe, "w", cookie_io_functions_t{nullptr, ProbeWrite, nullptr, nullptr});
    ASSERT_NE(log, nullptr);
    setvbuf(log, nullptr, _IONBF, 0);
    {
        std::unique_ptr<CDRE> engine(new CDRE(log));
        enginetest::LoadSingle(*engine, enginetest::Sine(0.01, 4096, 0.5));
        TPluginRenderer renderer(engine.get());
        probe.renderer = &renderer;
        std::vector<std::vector<float>> out(kPluginOutputs, std::vector<float>(128));
        float* outputs[kPluginOutputs];
        for (int c = 0; c < kPluginOutputs; ++c) outputs[c] = out[std::size_t(c)].data();

        renderer.QueueMessage(0x90, 60, 100, 0, 40);
        renderer.Render(outputs, 128);  // the note at 40 starts in the slice from 32; 64 frames are under way
        renderer.Render(outputs, 128);
        EXPECT_EQ(probe.startWindows, (std::vector<UInt32>{32, 64}));
    }
    fclose(log);
}

TEST(PluginMIDIQueue, BoundedAndCleared) {
    TPluginMIDIQueue queue;
    std::size_t taken = 0;
    for (std::size_t i = 0; i < 3 * TPluginMIDIQueue::kCapacity; ++i) taken += queue.Append(Packet(1, 2000));
    EXPECT_EQ(taken, TPluginMIDIQueue::kCapacity);
    queue.TakeArrived();
    EXPECT_EQ(queue.PendingCount(), TPluginMIDIQueue::kCapacity);
    queue.Append(Packet(2, 0));
    queue.Clear();
    queue.Append(Packet(3, 0));  // arrives after the clear: kept
    queue.TakeArrived();
    EXPECT_EQ(TakeKeys(queue, 0, 31), (std::vector<UInt8>{3}));
}

}  // namespace
