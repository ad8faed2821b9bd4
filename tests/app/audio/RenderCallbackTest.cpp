// The engine's render callback: whole 32-frame blocks, silence after the last
// one, and the eight channels laid over whatever buffers the device asks for.
#include "AudioTestSupport.h"

namespace audiotest {
namespace {

constexpr UInt32 kFrames = 100;  // three whole blocks and 4 frames

// The reference: the engine's own blocks, channel 2p+s = pair p side s.
std::vector<std::vector<SInt32>> RenderReference(CDRE& engine, UInt32 frames) {
    std::vector<std::vector<SInt32>> channels(8, std::vector<SInt32>(frames, 0));
    SInt32 block[kOutputPairs][2][kBlockFrames];
    for (UInt32 k = 0; k < frames / kBlockFrames; ++k) {
        engine.CalcAudioBuffer(block, kBlockFrames);
        for (int c = 0; c < 8; ++c)
            for (int f = 0; f < kBlockFrames; ++f) channels[c][k * kBlockFrames + f] = block[c / 2][c % 2][f];
    }
    return channels;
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
        Instrument()->SetEngine(&reference);
        reference.SetSampleRate(kRate);
        reference.headroom = 0;
        reference.voiceLimit = gEngine->voiceLimit.load();
        ASSERT_TRUE(Instrument()->LoadInst(0, 1, true, 0, false, false));
        Instrument()->SetEngine(gEngine);
        reference.ready = 1;
        gEngine->slotOutput[0] = reference.slotOutput[0] = static_cast<UInt8>(pair);
        for (CDRE* e : {gEngine, &reference}) {
            DorvuMIDIPacket on{0x90, 72, 100, 0, 0};
            e->ProcessPacket(&on);
        }
    }
};

TEST_F(RenderCallbackTest, LaysTheChannelsOverTheDevicesBuffersAndSilencesTheTail) {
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

            AudioBufferList list;
            std::vector<std::vector<SInt32>> memory;
            list.mNumberBuffers = static_cast<UInt32>(layout.channelsPerBuffer.size());
            for (UInt32 b = 0; b < list.mNumberBuffers; ++b) {
                const UInt32 k = layout.channelsPerBuffer[b];
                memory.emplace_back(std::size_t(kFrames) * k, 0x5A5A5A5A);  // garbage to be cleared
            }
            for (UInt32 b = 0; b < list.mNumberBuffers; ++b) {
                list.mBuffers[b] = AudioBuffer{layout.channelsPerBuffer[b], UInt32(memory[b].size() * 4), memory[b].data()};
            }
            EXPECT_EQ(CDR_AUHAL::Render(nullptr, nullptr, nullptr, 0, kFrames, &list), noErr);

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
            for (int c = 0; c < 8; ++c)
                for (UInt32 f = 96; f < kFrames; ++f) EXPECT_EQ(expected[c][f], 0);  // the tail after three blocks
            gEngine->Unload();
        }
    }
}

TEST_F(RenderCallbackTest, RendersSilenceWithoutAnEngineOrWithItsGateClosed) {
    std::vector<SInt32> left(64, 7), right(64, 7);
    AudioBufferList list;
    list.mNumberBuffers = 2;
    list.mBuffers[0] = AudioBuffer{1, 256, left.data()};
    list.mBuffers[1] = AudioBuffer{1, 256, right.data()};
    LoadInstrument();
    Send(0x90, 60, 127);
    {
        StRenderGate gate(gEngine);  // a reload in progress
        EXPECT_EQ(CDR_AUHAL::Render(nullptr, nullptr, nullptr, 0, 64, &list), noErr);
    }
    EXPECT_EQ(Rms(left, 0, 64), 0.0);
    CDRE* engine = gEngine;
    gEngine = nullptr;
    std::fill(left.begin(), left.end(), 7);
    EXPECT_EQ(CDR_AUHAL::Render(nullptr, nullptr, nullptr, 0, 64, &list), noErr);
    EXPECT_EQ(Rms(left, 0, 64), 0.0);
    gEngine = engine;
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
