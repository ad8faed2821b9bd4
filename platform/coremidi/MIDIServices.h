// MIDI input as the application uses it: a client, one input port that is
// connected to at most one source, a virtual destination other programs can
// send to, and the system's sources by index and unique ID. Backed by RtMidi
// on the ALSA sequencer, or on JACK when the sequencer is not there.
//
// A source's unique ID is a stable hash of its port name, so a choice kept in
// the preferences finds the same port in the next run. Each message that
// arrives is handed to the read routine as a packet list of one packet, on
// the MIDI service's own thread. A change of the set-up is noticed by
// comparing the source list: CheckSetup (called from the main thread's idle
// time) calls the notify routine with kMIDIMsgSetupChanged.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/carbon/MacTypes.h"

// Packets follow one another without padding, so both records are packed.
#pragma pack(push, 1)
struct MIDIPacket {
    static constexpr UInt16 kMaxBytes = 256;  // longer messages are cut here
    UInt64 timeStamp = 0;
    UInt16 length = 0;
    UInt8 data[kMaxBytes];
};

// A packet list as the read routine receives it: numPackets packets, each
// following the last byte of the one before (MIDIPacketNext).
struct MIDIPacketList {
    UInt32 numPackets = 0;
    MIDIPacket packet[1];
};
#pragma pack(pop)
const MIDIPacket* MIDIPacketNext(const MIDIPacket* packet);

enum : SInt32 { kMIDIMsgSetupChanged = 1 };
struct MIDINotification {
    SInt32 messageID = 0;
    UInt32 messageSize = sizeof(MIDINotification);
};

using MIDIReadProc = void (*)(const MIDIPacketList* list, void* readRefCon, void* sourceRefCon);
using MIDINotifyProc = void (*)(const MIDINotification* notification, void* refCon);

// A MIDI source: a port another program or a device sends from.
struct MIDISource {
    std::string name;     // the service's port name ("client:port" on JACK)
    SInt32 uniqueID = 0;  // MIDIUniqueIDOfName(name)
};

enum class MIDIService { Any, AlsaSequencer, Jack };

// The service later clients use; Any takes the ALSA sequencer when it is there.
void MIDISetService(MIDIService service);
// The service that answers now, or Any when none does.
MIDIService MIDICurrentService();
// Positive, never 0 or -1; the same for the same name in every run.
SInt32 MIDIUniqueIDOfName(const std::string& name);
// The system's sources now, in the service's order.
std::vector<MIDISource> MIDIGetSources();

class MIDIClient {
public:
    // Null when no MIDI service answers.
    static std::unique_ptr<MIDIClient> Create(const std::string& name, MIDINotifyProc notify, void* refCon);
    ~MIDIClient();  // disposes the port and the destination
    MIDIClient(const MIDIClient&) = delete;
    MIDIClient& operator=(const MIDIClient&) = delete;

    bool CreateInputPort(const std::string& name, MIDIReadProc read, void* refCon);
    // A virtual input other clients see under the client's name.
    bool CreateDestination(const std::string& name, MIDIReadProc read, void* refCon);
    SInt32 DestinationUniqueID() const { return mDestinationID; }
    // Refused (false) for 0, -1 and an ID a source already has.
    bool SetDestinationUniqueID(SInt32 id);
    // Connects the input port to a source now present; false when it is not.
    bool ConnectSource(const MIDISource& source, void* sourceRefCon);
    void DisconnectSource();
    // Compares the source list with the last one seen; calls the notify routine on a change.
    void CheckSetup();

private:
    struct Port;
    MIDIClient(std::string name, MIDINotifyProc notify, void* refCon);

    std::string mName;
    MIDINotifyProc mNotify;
    void* mNotifyRefCon;
    std::unique_ptr<Port> mInput;
    std::unique_ptr<Port> mDestination;
    SInt32 mDestinationID = 0;
    std::vector<std::string> mLastSources;
};
