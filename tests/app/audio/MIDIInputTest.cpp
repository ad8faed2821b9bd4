// MIDI input: cutting packets into messages, the virtual destination and the
// chosen source on JACK MIDI, the destination's lasting unique ID, and the
// notice of a changed set-up.
#include "AudioTestSupport.h"
#include "app/AudioMidiLink.h"
#include "app/CoreMIDIInput.h"
#include "app/MIDIMessageWalk.h"
#include "platform/powerplant/LPeriodical.h"
#include "tests/platform/coreaudio/JackTestServer.h"

namespace audiotest {
namespace {

using Bytes = std::vector<UInt8>;

// Callback for WalkMIDIPacket: into is the vector passed as the walk's context, and each message
// is appended as its status and two data bytes, with zeros where the message has none.
void Collect(DorvuMIDIPacket* message, void* into) {
    auto* list = static_cast<std::vector<Bytes>*>(into);
    list->push_back({message->status, message->data1, message->data2});
}

TEST(MIDIMessageWalk, CutsPacketsByStatusAndStopsWhereItCannotGoOn) {
    struct Case {
        const char* what;
        Bytes packet;
        std::vector<Bytes> handed;
    };
    // Each case pairs a raw packet with the messages it must yield, in order: a real-time byte
    // such as clock is handed by itself, a message short of its data bytes is dropped, and system
    // exclusive or a data byte where a status belongs is handed alone and ends the walk.
    const Case cases[] = {
        {"note on, note off", {0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00}, {{0x90, 0x3C, 0x64}, {0x80, 0x3C, 0x00}}},
        {"program change, note on", {0xC0, 0x05, 0x90, 0x3C, 0x64}, {{0xC0, 0x05, 0}, {0x90, 0x3C, 0x64}}},
        {"clock, note on", {0xF8, 0x90, 0x3C, 0x64}, {{0xF8, 0, 0}, {0x90, 0x3C, 0x64}}},
        {"system exclusive ends the packet", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x90, 0x3C, 0x64}, {{0xF0, 0, 0}}},
        {"running status ends the packet", {0x90, 0x3C, 0x64, 0x3E, 0x64}, {{0x90, 0x3C, 0x64}, {0x3E, 0, 0}}},
        {"a message cut short is not handed", {0xC0, 0x05, 0x90, 0x3C}, {{0xC0, 0x05, 0}}},
        {"a clock at the very end", {0xE0, 0x00, 0x40, 0xF8}, {{0xE0, 0x00, 0x40}, {0xF8, 0, 0}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<Bytes> handed;
        WalkMIDIPacket(c.packet.data(), c.packet.size(), &Collect, &handed);
        EXPECT_EQ(handed, c.handed) << c.what;
    }
}

// Sets the JACK MIDI service for each test; TearDown disposes of the MIDI client before putting
// back Any and tearing down the application.
class MIDIInputTest : public AppAudioTest {
protected:
    void SetUp() override {
        AppAudioTest::SetUp();
        MIDISetService(MIDIService::Jack);
    }
    void TearDown() override {
        DisposeCoreMIDI(Context());
        MIDISetService(MIDIService::Any);
        AppAudioTest::TearDown();
    }

    // True when the engine's ring holds that message (the engine is not
    // ready, so nothing takes it out).
    bool RingHolds(UInt8 status, UInt8 data1, UInt8 data2) {
        for (const DorvuMIDIPacket& p : Engine().midiRing) {
            if (p.status == status && p.data1 == data1 && p.data2 == data2) return true;
        }
        return false;
    }
    // Polls RingHolds until it is true or the shared deadline passes, giving false if the deadline
    // comes first.
    bool WaitForRing(UInt8 status, UInt8 data1, UInt8 data2) {
        return jacktest::WaitUntil([&] { return RingHolds(status, data1, data2); }, jacktest::kDeadlineSeconds);
    }
};

TEST_F(MIDIInputTest, APacketListReachesTheEngineMessageByMessage) {
    // The list is built by hand in a buffer aligned for MIDIPacketList, with 64 spare bytes for
    // the second packet, whose place MIDIPacketNext derives from the first's length.
    alignas(8) UInt8 memory[sizeof(MIDIPacketList) + 64] = {};
    auto* list = reinterpret_cast<MIDIPacketList*>(memory);
    list->numPackets = 2;
    MIDIPacket* first = &list->packet[0];
    first->length = 3;
    first->data[0] = 0x90, first->data[1] = 0x3C, first->data[2] = 0x64;
    auto* second = const_cast<MIDIPacket*>(MIDIPacketNext(first));
    second->length = 3;
    second->data[0] = 0xB0, second->data[1] = 0x07, second->data[2] = 0x50;
    // The read callback is called directly with the engine as its context, so no JACK server is
    // needed.
    CoreMIDIReadProc(list, &Engine(), nullptr);
    EXPECT_TRUE(RingHolds(0x90, 0x3C, 0x64));
    EXPECT_TRUE(RingHolds(0xB0, 0x07, 0x50));
}

TEST_F(MIDIInputTest, TheDestinationDorvuReceivesAndKeepsItsUniqueID) {
    REQUIRE_JACK();
    // Init stores the destination's unique ID in the preferences, and it must be nonzero.
    ASSERT_TRUE(InitCoreMIDI(Context()));
    EXPECT_TRUE(Context().coreMIDIUp);
    const UInt32 firstID = Prefs().coreMIDIUID;
    EXPECT_NE(firstID, 0u);

    JackTestClient sender("sender", 0, true);
    // Another client must find exactly one MIDI input port named Dorvu:Dorvu.
    const auto ports = sender.Ports("^Dorvu:Dorvu$", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
    ASSERT_EQ(ports.size(), 1u);  // visible to other clients
    ASSERT_TRUE(sender.Connect(sender.MidiOutName(), ports[0]));
    ASSERT_TRUE(sender.WaitForConnections());
    ASSERT_TRUE(sender.SendMidi({0x91, 0x40, 0x70}));
    EXPECT_TRUE(WaitForRing(0x91, 0x40, 0x70));

    // The next launch: the stored ID is set again and read back the same.
    DisposeCoreMIDI(Context());
    EXPECT_FALSE(Context().coreMIDIUp);
    // An ID already stored is used again: after init, the preferences still hold 4242.
    Prefs().coreMIDIUID = 4242;
    ASSERT_TRUE(InitCoreMIDI(Context()));
    EXPECT_EQ(Prefs().coreMIDIUID, 4242u);
}

TEST_F(MIDIInputTest, TheChosenSourceIsConnectedOnlyWhenExtraInputIsOn) {
    REQUIRE_JACK();
    JackTestClient keys("keys", 0, true);
    ASSERT_TRUE(InitCoreMIDI(Context()));
    const SInt32 uid = MIDIUniqueIDOfName(keys.MidiOutName());
    Prefs().coreMIDIInput = static_cast<UInt32>(uid);

    // With extra input off, the chosen source stays unconnected.
    Prefs().extraCoreMIDIInput = 0;
    ConnectCoreMIDISource(Context());
    EXPECT_EQ(ConnectedCoreMIDISource(), 0);

    Prefs().extraCoreMIDIInput = 1;
    ConnectCoreMIDISource(Context());
    EXPECT_EQ(ConnectedCoreMIDISource(), uid);
    ASSERT_TRUE(keys.WaitForConnections());
    ASSERT_TRUE(keys.SendMidi({0xB2, 0x0A, 0x20}));
    EXPECT_TRUE(WaitForRing(0xB2, 0x0A, 0x20));

    // Choosing kNoCoreMIDISource disconnects the source again.
    Prefs().coreMIDIInput = kNoCoreMIDISource;
    ConnectCoreMIDISource(Context());
    EXPECT_EQ(ConnectedCoreMIDISource(), 0);
}

TEST_F(MIDIInputTest, ANewSourceIsNoticedInIdleTimeAndReportedOnce) {
    REQUIRE_JACK();
    RegisterAudioOutputAndMIDI();
    ASSERT_TRUE(InitCoreMIDI(Context()));
    // The flag is cleared after init, so only the new client's arrival can set it.
    gMIDISetupChanged = false;
    JackTestClient keys("keys", 0, true);
    const EventRecord idle{};
    // Idle time is driven by hand: each poll runs the periodical idlers, which set the flag once
    // the change is seen. The wait's own result goes unchecked; the expectations below decide.
    jacktest::WaitUntil(
        [&] {
            LPeriodical::DevoteTimeToIdlers(idle);
            return gMIDISetupChanged.load();
        },
        jacktest::kDeadlineSeconds);
    // Taking the flag clears it, so the second take, with no new change, is false.
    EXPECT_TRUE(audiomidi::TakeMIDISetupChanged());
    EXPECT_FALSE(audiomidi::TakeMIDISetupChanged());
}

}  // namespace
}  // namespace audiotest
