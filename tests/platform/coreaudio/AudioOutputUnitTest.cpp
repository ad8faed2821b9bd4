/*
 * Tests the CoreAudio output emulation against the private JACK test server: device lookup and
 * rate queries, input formats the output unit refuses, and an end-to-end run in which eight
 * rendered channels reach a capturing JACK client. The playback test follows the order the unit
 * needs: enable output, choose the device, set the input format, set the buffer size and render
 * callback, then Initialize and Start. Connections are made only after Start, because JACK
 * connects ports of active clients only.
 */
#include <cmath>

#include "platform/coreaudio/AudioOutputUnit.h"
#include "tests/platform/coreaudio/JackTestServer.h"

namespace {

AudioStreamBasicDescription EightIntChannels(double rate) {
    AudioStreamBasicDescription f;
    f.mSampleRate = rate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = 0x2C;
    // Four bytes per frame with eight channels works because each buffer carries a single channel,
    // which is why the interleaved case is refused.
    f.mBytesPerPacket = f.mBytesPerFrame = 4;
    f.mFramesPerPacket = 1;
    f.mChannelsPerFrame = 8;
    f.mBitsPerChannel = 32;
    return f;
}

// Channel c carries the constant (c + 1) / 16 of full scale.
OSStatus ConstantPerChannel(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                            AudioBufferList* list) {
    for (UInt32 b = 0; b < list->mNumberBuffers; ++b) {
        auto* out = static_cast<SInt32*>(list->mBuffers[b].mData);
        // One buffer per channel: b indexes the channel, and 1 << 27 is 1/16 of the 32-bit full
        // scale 2^31. Buffer 0 writes 134217728, or 1/16, and buffer 7 writes 8 * 2^27 = 2^30, or
        // one half.
        for (UInt32 i = 0; i < frames; ++i) out[i] = SInt32((b + 1) * (1u << 27));
    }
    return noErr;
}

TEST(AudioDevices, ListsTheJackDeviceWithItsOutputsAndRate) {
    REQUIRE_JACK();
    const AudioDeviceID id = AudioDevices::DeviceForUID("jack:system");
    ASSERT_NE(id, kAudioDeviceUnknown);
    AudioDeviceInfo info;
    ASSERT_TRUE(AudioDevices::Info(id, info));
    EXPECT_EQ(info.name, "system");
    EXPECT_EQ(info.outputChannels, 8u);
    // The dummy driver runs only at JackTestServer::kRate, so 48000 Hz is neither supported nor
    // settable, and the rate stays at 44100.
    EXPECT_TRUE(AudioDevices::IsRateSupported(id, 44100));
    EXPECT_FALSE(AudioDevices::IsRateSupported(id, 48000));
    EXPECT_FALSE(AudioDevices::SetRate(id, 48000));
    EXPECT_EQ(AudioDevices::CurrentRate(id), 44100u);
    EXPECT_EQ(AudioDevices::DeviceForUID("jack:no such device"), kAudioDeviceUnknown);
}

TEST(AudioOutputUnit, RefusesFormatsItCannotFeed) {
    struct Case { const char* what; void (*change)(AudioStreamBasicDescription&); };
    const Case cases[] = {
        {"float", [](AudioStreamBasicDescription& f) { f.mFormatFlags = 0x29; }},
        {"interleaved", [](AudioStreamBasicDescription& f) { f.mFormatFlags = 0x0C; }},
        {"16 bits", [](AudioStreamBasicDescription& f) { f.mBitsPerChannel = 16; }},
        {"9 channels", [](AudioStreamBasicDescription& f) { f.mChannelsPerFrame = 9; }},
        {"no rate", [](AudioStreamBasicDescription& f) { f.mSampleRate = 0; }},
    };
    // Each case starts from the accepted eight-channel format and changes one field, so a refusal
    // points at that field alone.
    for (const Case& c : cases) {
        AudioOutputUnit unit;
        AudioStreamBasicDescription f = EightIntChannels(44100);
        c.change(f);
        EXPECT_EQ(unit.SetInputFormat(f), kAudioUnitErr_FormatNotSupported) << c.what;
    }
    AudioOutputUnit unit;
    EXPECT_EQ(unit.SetInputFormat(EightIntChannels(44100)), noErr);
    // The unit is output only here, so asking for input as well is refused.
    EXPECT_NE(unit.EnableIO(true, true), noErr);
    EXPECT_EQ(unit.SetCurrentDevice(kAudioDeviceUnknown), kAudioHardwareBadDeviceError);
    EXPECT_EQ(unit.Initialize(), kAudioUnitErr_FailedInitialization);  // no callback
}

TEST(AudioOutputUnit, PlaysEightChannelsOnTheJackPorts) {
    REQUIRE_JACK();
    AudioOutputUnit unit("unit-test");
    ASSERT_EQ(unit.EnableIO(false, true), noErr);
    ASSERT_EQ(unit.SetCurrentDevice(AudioDevices::DeviceForUID("jack:system")), noErr);
    AudioStreamBasicDescription device;
    ASSERT_EQ(unit.GetDeviceFormat(device), noErr);
    EXPECT_EQ(device.mSampleRate, 44100.0);
    ASSERT_EQ(unit.SetInputFormat(EightIntChannels(44100)), noErr);
    ASSERT_EQ(unit.SetBufferFrameSize(256), noErr);
    ASSERT_EQ(unit.SetRenderCallback(&ConstantPerChannel, nullptr), noErr);
    ASSERT_EQ(unit.Initialize(), noErr);
    EXPECT_EQ(unit.DeviceChannels(), 8u);
    // The requested 256 frames equal the server's period here, so the unit's buffer takes the
    // period size.
    EXPECT_EQ(unit.StreamBufferFrames(), JackTestServer::kPeriod);

    ASSERT_EQ(unit.Start(), noErr);  // JACK connects ports of active clients only
    JackTestClient capture("capture", 8);
    ASSERT_TRUE(capture.Ok());
    // The unit's JACK client takes the name given to its constructor, so its eight output ports
    // match "^unit-test:".
    const std::vector<std::string> ports = capture.Ports("^unit-test:", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    ASSERT_EQ(ports.size(), 8u);
    for (int c = 0; c < 8; ++c) ASSERT_TRUE(capture.ConnectToInput(ports[c], c)) << ports[c];
    // The unit's ports also reach the device's playback ports.
    EXPECT_FALSE(capture.Ports("^system:playback_1$", nullptr, 0).empty());

    // A connection request returns before the server's cycle takes up the new graph; without this
    // wait, early captured frames could still be silent.
    ASSERT_TRUE(capture.WaitForConnections());
    capture.StartCapture();
    // 2048 frames are eight periods, so frame 1000, read below, lies well inside the captured
    // audio.
    ASSERT_TRUE(capture.WaitForCapture(2048));
    ASSERT_EQ(unit.Stop(), noErr);
    for (int c = 0; c < 8; ++c) {
        // JACK samples are floats in full-scale units: channel 0 expects 0.0625 and channel 7
        // expects 0.5.
        EXPECT_NEAR(capture.Capture(c)[1000], (c + 1) / 16.0, 1e-6) << "channel " << c;
    }
}

}  // namespace
