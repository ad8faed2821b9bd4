// The engine's render callback: the engine's blocks laid over whatever
// buffers the device asks for, at any number of frames per call, with MIDI
// taken at every block.
#include <atomic>
#include <functional>

#include "AudioTestSupport.h"

namespace audiotest {
namespace {

constexpr UInt32 kFrames = 100;  // three whole blocks and 4 frames of the next

// The reference: the engine driven directly, block after block; channel 2p+s
// = pair p side s; `midi` is called before each block with its number.
std::vector<std::vector<SInt32>> RenderReference(CDRE& engine, UInt32 frames,
                                                 const std::function<void(UInt32 block)>& midi = {}) {
    std::vector<std::vector<SInt32>> channels(8, std::vector<SInt32>(frames, 0));
    SInt32 block[kOutputPairs][2][kBlockFrames];
    for (UInt32 k = 0; k * kBlockFrames < frames; ++k) {
        if (midi) midi(k);
        engine.CalcAudioBuffer(block, kBlockFrames);
        for (int c = 0; c < 8; ++c)
            for (UInt32 f = 0; f < UInt32(kBlockFrames) && k * kBlockFrames + f < frames; ++f)
                channels[c][k * kBlockFrames + f] = block[c / 2][c % 2][f];
    }
    return channels;
}

// One callback into eight one-channel buffers at `at` of each channel.
void RenderInto(CDR_AUHAL& output, std::vector<std::vector<SInt32>>& channels, UInt32 at, UInt32 frames) {
    AudioBufferListOf<8> list;
    list.mNumberBuffers = 8;
    for (int c = 0; c < 8; ++c) list.mBuffers[c] = AudioBuffer{1, frames * 4, channels[c].data() + at};
    EXPECT_EQ(CDR_AUHAL::Render(static_cast<CAUHAL*>(&output), nullptr, nullptr, 0, frames, list.List()), noErr);
}

struct Layout {
    const char* name;
    std::vector<UInt32> channelsPerBuffer;
    // The channel expected in buffer b at place j, or -1 for silence.
    int (*channelAt)(UInt32 buffer, UInt32 place);
};

class RenderCallbackTest : public AppAudioTest {
protected:
    // Plays the same note on pair `pair` in the application's engine and in a reference engine.
    void StartNoteOnBoth(CDRE& reference, int pair) {
        LoadInstrument();
        LoadReference(reference);
        Engine().slotOutput[0] = reference.slotOutput[0] = static_cast<UInt8>(pair);
        for (CDRE* e : {&Engine(), &reference}) {
            DorvuMIDIPacket on{0x90, 72, 100, 0, 0};
            e->ProcessPacket(&on);
        }
    }
};

TEST_F(RenderCallbackTest, LaysTheChannelsOverTheDevicesBuffers) {
    const Layout layouts[] = {
        {"eight mono", {1, 1, 1, 1, 1, 1, 1, 1}, [](UInt32 b, UInt32) { return int(b); }},
        {"one stereo", {2}, [](UInt32, UInt32 j) { return int(j); }},
        {"four stereo", {2, 2, 2, 2}, [](UInt32 b, UInt32 j) { return int(2 * b + j); }},
        {"ten mono", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, [](UInt32 b, UInt32) { return b < 8 ? int(b) : -1; }},
        {"one of twelve", {12}, [](UInt32, UInt32 j) { return j < 8 ? int(j) : -1; }},
    };
    for (const Layout& layout : layouts) {
        for (int pair = 0; pair < kOutputPairs; ++pair) {
            SCOPED_TRACE(std::string(layout.name) + ", pair " + std::to_string(pair));
            std::unique_ptr<CDRE> reference(new CDRE(nullptr));
            StartNoteOnBoth(*reference, pair);
            const auto expected = RenderReference(*reference, kFrames);

            CDR_AUHAL output(Context());
            AudioBufferListOf<16> list;  // room for every layout below
            std::vector<std::vector<SInt32>> memory;
            list.mNumberBuffers = static_cast<UInt32>(layout.channelsPerBuffer.size());
            for (UInt32 b = 0; b < list.mNumberBuffers; ++b) {
                const UInt32 k = layout.channelsPerBuffer[b];
                memory.emplace_back(std::size_t(kFrames) * k, 0x5A5A5A5A);  // garbage to be cleared
            }
            for (UInt32 b = 0; b < list.mNumberBuffers; ++b) {
                list.mBuffers[b] = AudioBuffer{layout.channelsPerBuffer[b], UInt32(memory[b].size() * 4), memory[b].data()};
            }
            EXPECT_EQ(CDR_AUHAL::Render(static_cast<CAUHAL*>(&output), nullptr, nullptr, 0, kFrames, list.List()), noErr);

            bool heard = false, carried = false;
            for (UInt32 b = 0; b < list.mNumberBuffers; ++b) {
                const UInt32 k = layout.channelsPerBuffer[b];
                for (UInt32 j = 0; j < k; ++j) {
                    const int c = layout.channelAt(b, j);
                    carried |= c >= 0 && c / 2 == pair;
                    for (UInt32 f = 0; f < kFrames; ++f) {
                        const SInt32 want = c >= 0 ? expected[c][f] : 0;
                        ASSERT_EQ(memory[b][f * k + j], want) << "buffer " << b << " place " << j << " frame " << f;
                        heard |= want != 0;
                    }
                }
            }
            EXPECT_EQ(heard, carried);  // a pair beyond the buffers is dropped
            Engine().Unload();
        }
    }
}

// Any period plays the engine's blocks back to back: the output of calls of
// `period` frames is the reference renderer's, and a MIDI message sent
// between calls, when t frames have been played, is taken by the block that
// starts at the first multiple of 32 at or after t.
TEST_F(RenderCallbackTest, EveryPeriodPlaysTheEnginesBlocksWithoutAGap) {
    constexpr UInt32 kTotal = 3000;
    struct Message {
        UInt32 at;  // output frame before which it is sent
        DorvuMIDIPacket packet;
    };
    for (const UInt32 period : {1u, 16u, 31u, 32u, 33u, 100u, 256u, 1000u}) {
        SCOPED_TRACE("period " + std::to_string(period));
        std::unique_ptr<CDRE> reference(new CDRE(nullptr));
        StartNoteOnBoth(*reference, 0);
        // Messages sent at the first call boundary at or after these frames.
        std::vector<Message> messages;
        for (const auto& [from, packet] : {std::pair{700u, DorvuMIDIPacket{0x90, 67, 90, 0, 0}},
                                           std::pair{1300u, DorvuMIDIPacket{0x80, 72, 0, 0, 0}},
                                           std::pair{2100u, DorvuMIDIPacket{0x90, 79, 60, 0, 0}}})
            messages.push_back(Message{(from + period - 1) / period * period, packet});
        const auto expected = RenderReference(*reference, kTotal, [&](UInt32 block) {
            for (Message& m : messages)
                if ((m.at + kBlockFrames - 1) / kBlockFrames == block) reference->ProcessPacket(&m.packet);
        });

        CDR_AUHAL output(Context());
        std::vector<std::vector<SInt32>> played(8, std::vector<SInt32>(kTotal, 0x5A5A5A5A));
        for (UInt32 at = 0; at < kTotal; at += period) {
            for (Message& m : messages)
                if (m.at == at) Engine().ProcessPacket(&m.packet);
            RenderInto(output, played, at, std::min(period, kTotal - at));
        }
        for (int c = 0; c < 8; ++c)
            for (UInt32 f = 0; f < kTotal; ++f) ASSERT_EQ(played[c][f], expected[c][f]) << "channel " << c << " frame " << f;
        EXPECT_GT(Rms(played[0], kTotal - 400, kTotal), 0.0);  // the last note still sounds
        Engine().Unload();
    }
}

// The engine takes its MIDI at every block: at a period of 16 frames, a
// message each call (more than the ring's 1024 slots in all) never overflows it.
TEST_F(RenderCallbackTest, SmallPeriodsTakeTheMidiAtEveryBlock) {
    LoadInstrument();
    CDR_AUHAL output(Context());
    std::vector<std::vector<SInt32>> channels(8, std::vector<SInt32>(16));
    for (int call = 0; call < 3 * kRingSlots; ++call) {
        Send(0xB0, 1, static_cast<UInt8>(call & 0x7F));  // modulation wheel
        RenderInto(output, channels, 0, 16);
    }
    EXPECT_EQ(Engine().midiOverflowError.load(), 0);
    EXPECT_EQ(Engine().ready.load(), 1);
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime calls this on every allocation (and its twin on every release).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
thread_local bool tCountAllocations = false;
std::atomic<int> gAllocations{0};

// Calls at periods that end inside blocks, with notes arriving between them,
// take nothing from the heap.
TEST_F(RenderCallbackTest, TheCallbackDoesNotAllocate) {
    LoadInstrument();
    CDR_AUHAL output(Context());
    std::vector<std::vector<SInt32>> channels(8, std::vector<SInt32>(1000));
    __sanitizer_install_malloc_and_free_hooks([](const volatile void*, std::size_t) {
        if (tCountAllocations) ++gAllocations;
    }, [](const volatile void*) {});
    tCountAllocations = true;
    for (const UInt32 period : {1u, 33u, 100u, 1000u}) {
        Send(0x90, static_cast<UInt8>(60 + period % 12), 100);
        for (UInt32 call = 0; call < 4000 / period; ++call) RenderInto(output, channels, 0, period);
    }
    tCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    tCountAllocations = true;  // the hook itself is live
    auto probe = std::make_unique<int>(1);
    tCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 1);
    __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
    EXPECT_GT(Rms(channels[0], 0, 1000), 0.0);
}
#endif

TEST_F(RenderCallbackTest, RendersSilenceWithoutAnEngineOrAContextOrWithTheGateClosed) {
    std::vector<SInt32> left(64, 7), right(64, 7);
    AudioBufferListOf<8> list;
    list.mNumberBuffers = 2;
    list.mBuffers[0] = AudioBuffer{1, 256, left.data()};
    list.mBuffers[1] = AudioBuffer{1, 256, right.data()};
    LoadInstrument();
    Send(0x90, 60, 127);
    CDR_AUHAL output(Context());
    auto silent = [&](void* context) {
        std::fill(left.begin(), left.end(), 7);
        EXPECT_EQ(CDR_AUHAL::Render(context, nullptr, nullptr, 0, 64, list.List()), noErr);
        return Rms(left, 0, 64) == 0.0;
    };
    {
        StRenderGate gate(&Engine());  // a reload in progress
        EXPECT_TRUE(silent(static_cast<CAUHAL*>(&output)));
    }
    EXPECT_TRUE(silent(nullptr));
    std::unique_ptr<CDRE> engine = std::move(Context().engine);
    EXPECT_TRUE(silent(static_cast<CAUHAL*>(&output)));
    Context().engine = std::move(engine);
    EXPECT_FALSE(silent(static_cast<CAUHAL*>(&output)));  // the note sounds once all is there
}

TEST(SampleRateCode, GivesTheRatesOfTheCodesAndOfFixedPointValues) {
    const std::pair<UInt32, double> cases[] = {
        {1, 88200.0}, {2, 96000.0}, {3, 192000.0}, {0xAC440000, 44100.0}, {0xBB800000, 48000.0}, {0x56EE8BA3, 22254.545},
    };
    for (const auto& [code, hz] : cases) EXPECT_NEAR(SampleRateCodeToHz(code), hz, 0.001) << code;
}

TEST(FormatChannels, SizesFramesByInterleaving) {
    AudioStreamBasicDescription f;
    f.mBitsPerChannel = 32;
    f.mFormatFlags = 0x2C;
    CCoreAudio::SetFormatChannels(f, 8);
    EXPECT_EQ(f.mBytesPerFrame, 4u);
    f.mFormatFlags = 0x0C;
    CCoreAudio::SetFormatChannels(f, 8);
    EXPECT_EQ(f.mBytesPerFrame, 32u);
    EXPECT_EQ(f.mBytesPerPacket, 32u);
}

}  // namespace
}  // namespace audiotest
