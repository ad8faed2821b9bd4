// DorvuAU opened in this process through its entry point, so that the test
// shares its file layer: a held-up I/O worker and a stream file closed behind
// the engine's back change nothing for the unit's callers.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ausdk/ComponentEntryPoint.h"
#include "platform/host/headless/HeadlessHost.h"
#include "plugins/au/DorvuAU.h"
#include "plugins/au/DorvuAUBundle.h"
#include "tests/plugins/AuFixtures.h"
#include "tests/plugins/StreamFaults.h"

namespace {

using namespace plugtest;
using testhost::AuInstance;
using testhost::BusSamples;

OSStatus UnitEntry(ComponentParameters* params, void* storage) {
    return ausdk::ComponentEntryPoint<DorvuAU>::Dispatch(params, storage);
}

class DorvuAUStreaming : public ::testing::Test {
protected:
    void SetUp() override {
        OSStatus result = noErr;
        unit = AuInstance::Open({DorvuAUDescription(), kDorvuAUName, kDorvuAUVersion, "DorvuAUEntry", UnitEntry}, result);
        ASSERT_EQ(result, noErr);
        ASSERT_EQ(unit->SetAllOutputFormats(44100, 2), noErr);
        ASSERT_EQ(unit->Initialize(), noErr);
    }
    CDRE& Engine() { return static_cast<DorvuAU*>(static_cast<ausdk::AUBase*>(unit->Unit()->storage))->Engine(); }
    BusSamples Pull() {
        BusSamples out;
        EXPECT_EQ(unit->PullAllBuses(512, out), noErr);
        return out;
    }
    // Streams the fixture instrument, its sample made longer than the part
    // kept in memory, and plays note 60 until its streamed frames arrive.
    TStreamRing* StartStreaming() {
        LengthenFixtureSample(files);
        CFMutableDictionaryRef state = StateWithChunk(Fixtures::Chunk({files.instrument}, kAUSettingsTexts, 1));
        EXPECT_EQ(unit->RestoreState(state), noErr);
        CFRelease(state);
        EXPECT_EQ(Engine().ready.load(), 1);
        unit->SendMIDI(0x90, 60, 127, 0);
        return StartStream(Engine(), [&] { Pull(); });
    }

    PP::HeadlessHost host;
    Fixtures files;
    std::unique_ptr<AuInstance> unit;
};

// The render call issues no I/O call and waits for none: with the I/O worker
// held up in a completion routine and its queue full, a pull that ends a
// stream and starts a note sounds, and so does the next once the worker goes on.
TEST_F(DorvuAUStreaming, ARenderWithTheIOWorkerHeldUpStillSounds) {
    ASSERT_NE(StartStreaming(), nullptr);
    auto full = std::make_unique<StIOQueueFull>();
    ASSERT_TRUE(full->Full());
    unit->SendMIDI(0xB0, 120, 0, 0);  // all sound off ends the stream
    unit->SendMIDI(0x90, 72, 127, 0);  // and a new note sounds from memory
    EXPECT_GT(BusEnergy(Pull(), 0), 0.0);
    full.reset();
    EXPECT_GT(BusEnergy(Pull(), 0), 0.0);
}

// A stream's file closed behind the engine's back (its close on unload then
// fails): the reload property still loads, and closing the unit is clean.
TEST_F(DorvuAUStreaming, AStreamFileClosedBehindTheEngineReachesNoCaller) {
    ASSERT_NE(StartStreaming(), nullptr);
    ASSERT_EQ(FSClose(StreamFileOf(Engine())), noErr);
    UInt32 zero = 0;
    EXPECT_EQ(unit->Set(64004, kAudioUnitScope_Global, 0, zero), noErr);
    EXPECT_EQ(Engine().ready.load(), 1);
    unit->SendMIDI(0x90, 60, 127, 0);
    EXPECT_GT(BusEnergy(Pull(), 0), 0.0);
    EXPECT_NO_THROW(unit.reset());
}

}  // namespace
