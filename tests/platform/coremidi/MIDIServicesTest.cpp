/*
 * Tests for the MIDI services layer on JACK and, where present, the ALSA sequencer. A client makes
 * a destination or an input port whose read routine, Read, records the last packet into a
 * Received, while a JackTestClient sends messages into it. Notify counts setup-change
 * notifications, and the tests read that count after calling CheckSetup. The JackMIDI fixture
 * requires a JACK server and sets the service back to Any afterwards, so later tests are not left
 * pinned to JACK.
 */
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include <rtmidi/RtMidi.h>

#include "platform/coremidi/MIDIServices.h"
#include "tests/platform/coreaudio/JackTestServer.h"

namespace {

// What the read routine saw: the bytes of the last packet and a count.
struct Received {
    // These are atomic so the test thread can poll them while Read stores into them.
    std::atomic<int> packets{0};
    std::atomic<UInt32> lastBytes{0};  // up to three bytes, first in the top byte
};

// Reads only the first packet of each list, and at most its first three bytes; missing bytes count
// as zero.
void Read(const MIDIPacketList* list, void* refCon, void*) {
    auto* r = static_cast<Received*>(refCon);
    const MIDIPacket& p = list->packet[0];
    UInt32 bytes = 0;
    // For example, the one-byte packet 0xF8 gives F8, then F800, then F80000, which is the value
    // checked below.
    for (int i = 0; i < 3; ++i) bytes = (bytes << 8) | (i < p.length ? p.data[i] : 0);
    r->lastBytes = bytes;
    // The count is raised after lastBytes is stored, so a waiter that sees the new count also sees
    // those bytes.
    ++r->packets;
}

struct NotifyCount {
    int setupChanged = 0;
};
void Notify(const MIDINotification* n, void* refCon) {
    // Only setup-changed messages are counted; every other message is ignored.
    if (n->messageID == kMIDIMsgSetupChanged) ++static_cast<NotifyCount*>(refCon)->setupChanged;
}

// True once value reaches wanted; false if the deadline passes first.
bool WaitFor(const std::atomic<int>& value, int wanted) {
    return jacktest::WaitUntil([&] { return value.load() >= wanted; }, jacktest::kDeadlineSeconds);
}

class JackMIDI : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_JACK();
        MIDISetService(MIDIService::Jack);
    }
    void TearDown() override { MIDISetService(MIDIService::Any); }
};

TEST(MIDIUniqueID, IsStableAndNeverZeroOrNone) {
    // The same name always gives the same ID, and a different name gives a different one.
    EXPECT_EQ(MIDIUniqueIDOfName("keys:out"), MIDIUniqueIDOfName("keys:out"));
    EXPECT_NE(MIDIUniqueIDOfName("keys:out"), MIDIUniqueIDOfName("keys:out2"));
    // Even the empty name gives a positive ID.
    for (const char* name : {"", "a", "system:midi_capture_1"}) {
        EXPECT_GT(MIDIUniqueIDOfName(name), 0) << name;
    }
}

TEST_F(JackMIDI, DestinationIsVisibleAndReceives) {
    Received received;
    auto client = MIDIClient::Create("DorvuTest", &Notify, nullptr);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->CreateDestination("Dorvu", &Read, &received));
    JackTestClient sender("sender", 0, true);
    ASSERT_TRUE(sender.Ok());
    // The destination appears as a JACK input port named client:port, matched by a pattern
    // anchored at both ends.
    const auto ports = sender.Ports("^DorvuTest:Dorvu$", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
    ASSERT_EQ(ports.size(), 1u);
    ASSERT_TRUE(sender.Connect(sender.MidiOutName(), ports[0]));
    ASSERT_TRUE(sender.WaitForConnections());
    ASSERT_TRUE(sender.SendMidi({0x90, 0x3C, 0x64}));
    ASSERT_TRUE(WaitFor(received.packets, 1));
    // The three bytes 90 3C 64 are packed with the first in the top byte.
    EXPECT_EQ(received.lastBytes.load(), 0x903C64u);
    ASSERT_TRUE(sender.SendMidi({0xF8}));  // real-time messages are not filtered out
    ASSERT_TRUE(WaitFor(received.packets, 2));
    EXPECT_EQ(received.lastBytes.load(), 0xF80000u);
}

TEST_F(JackMIDI, DestinationUniqueIDCanBeSetButNotToASourcesID) {
    Received received;
    auto client = MIDIClient::Create("DorvuTest", &Notify, nullptr);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->CreateDestination("Dorvu", &Read, &received));
    // By default the destination's ID is the one derived from its full JACK name.
    EXPECT_EQ(client->DestinationUniqueID(), MIDIUniqueIDOfName("DorvuTest:Dorvu"));
    EXPECT_TRUE(client->SetDestinationUniqueID(12345));
    EXPECT_EQ(client->DestinationUniqueID(), 12345);
    JackTestClient sender("sender", 0, true);
    // An ID equal to a source's ID is refused, and so is 0. The earlier 12345 stays in place.
    EXPECT_FALSE(client->SetDestinationUniqueID(MIDIUniqueIDOfName(sender.MidiOutName())));
    EXPECT_FALSE(client->SetDestinationUniqueID(0));
    EXPECT_EQ(client->DestinationUniqueID(), 12345);
}

TEST_F(JackMIDI, InputPortTakesTheConnectedSourceAndNoticesSetupChanges) {
    NotifyCount notes;
    Received received;
    auto client = MIDIClient::Create("DorvuTest", &Notify, &notes);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->CreateInputPort("Dorvu", &Read, &received));
    // No port has appeared since the client was made, so checking the setup reports no change.
    client->CheckSetup();
    EXPECT_EQ(notes.setupChanged, 0);

    // A new JACK client with a MIDI output changes the setup, which gives one notification.
    auto sender = std::make_unique<JackTestClient>("keys", 0, true);
    client->CheckSetup();
    EXPECT_EQ(notes.setupChanged, 1);
    const std::vector<MIDISource> sources = MIDIGetSources();
    const auto found = std::find_if(sources.begin(), sources.end(),
                                    [&](const MIDISource& s) { return s.name == sender->MidiOutName(); });
    ASSERT_NE(found, sources.end());
    // A source's ID matches the one derived from its port name.
    EXPECT_EQ(found->uniqueID, MIDIUniqueIDOfName(sender->MidiOutName()));

    ASSERT_TRUE(client->ConnectSource(*found, nullptr));
    ASSERT_TRUE(sender->WaitForConnections());
    ASSERT_TRUE(sender->SendMidi({0xB0, 0x07, 0x50}));
    ASSERT_TRUE(WaitFor(received.packets, 1));
    EXPECT_EQ(received.lastBytes.load(), 0xB00750u);

    // A message sent while disconnected never arrives: the one sent after
    // connecting again is the next the read routine sees.
    client->DisconnectSource();
    ASSERT_TRUE(sender->WaitForConnections());
    ASSERT_TRUE(sender->SendMidi({0x80, 0x3C, 0x00}));
    ASSERT_TRUE(client->ConnectSource(*found, nullptr));
    ASSERT_TRUE(sender->WaitForConnections());
    ASSERT_TRUE(sender->SendMidi({0x90, 0x3E, 0x40}));
    ASSERT_TRUE(WaitFor(received.packets, 2));
    EXPECT_EQ(received.lastBytes.load(), 0x903E40u);
    EXPECT_EQ(received.packets.load(), 2);
    client->DisconnectSource();

    // Destroying the sender removes its port, which is the second setup change. Connecting to the
    // vanished source then fails.
    sender.reset();
    client->CheckSetup();
    EXPECT_EQ(notes.setupChanged, 2);
    EXPECT_FALSE(client->ConnectSource(*found, nullptr));  // gone
}

TEST(AlsaMIDI, DestinationIsVisibleToOtherSequencerClients) {
    if (access("/dev/snd/seq", R_OK | W_OK) != 0) {
        GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq) on this machine; the JACK tests cover MIDI input";
    }
    MIDISetService(MIDIService::AlsaSequencer);
    Received received;
    auto client = MIDIClient::Create("DorvuTest", &Notify, nullptr);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->CreateDestination("Dorvu", &Read, &received));
    RtMidiOut out(RtMidi::LINUX_ALSA, "sender");
    bool seen = false;
    // The destination's name must begin one of the port names that an ALSA output lists.
    for (unsigned i = 0; i < out.getPortCount(); ++i) seen |= out.getPortName(i).find("DorvuTest:Dorvu") == 0;
    EXPECT_TRUE(seen);
    // This test has no fixture, so it sets the service back to Any itself.
    MIDISetService(MIDIService::Any);
}

}  // namespace
