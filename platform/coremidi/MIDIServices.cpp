/*
 * Provides MIDI input on Linux through RtMidi, over either the ALSA sequencer or JACK. The service
 * is a process-wide choice: with none set, ALSA is used when its device can be opened and JACK
 * otherwise. Sources are listed through one shared, lazily reopened RtMidiIn, with their names
 * stripped of per-run numbers and hashed into stable IDs. A MIDIClient owns at most one input
 * port, which connects to a source by name, and at most one virtual destination; both hand each
 * incoming message to the caller's read proc as a one-packet list. CheckSetup compares the current
 * source names with the last seen list and notifies on change.
 */
#include "platform/coremidi/MIDIServices.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include <rtmidi/RtMidi.h>

namespace {

// Atomic so that MIDISetService and readers on other threads see a whole value.
std::atomic<MIDIService> gService{MIDIService::Any};

// RtMidi reports a missing server through its error callback, not always by
// throwing; this one remembers it.
void NoteError(RtMidiError::Type, const std::string&, void* failed) { *static_cast<bool*>(failed) = true; }

RtMidi::Api ApiOf(MIDIService service) {
    return service == MIDIService::Jack ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA;
}

// An input object of the service, with the service's failures caught; null
// when the service does not answer.
std::unique_ptr<RtMidiIn> OpenInput(MIDIService service, const std::string& clientName) {
    if (service == MIDIService::Any) return nullptr;
    // Checked before RtMidi is created, so a missing sequencer device is refused without trying to
    // connect.
    if (service == MIDIService::AlsaSequencer && access("/dev/snd/seq", R_OK | W_OK) != 0) return nullptr;
    try {
        // The third argument is RtMidi's queue size limit for incoming messages.
        auto in = std::make_unique<RtMidiIn>(ApiOf(service), clientName, 100);
        bool failed = false;
        in->setErrorCallback(&NoteError, &failed);
        in->getPortCount();  // connects to the server
        // Cleared before returning so that RtMidi never keeps a pointer to the local flag after
        // this function ends.
        in->setErrorCallback(nullptr, nullptr);
        if (failed) return nullptr;
        // Passing false for all three keeps SysEx, timing and active-sensing messages instead of
        // filtering them.
        in->ignoreTypes(false, false, false);
        return in;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The ALSA sequencer adds " client:port" numbers to a port's name; they change
// from run to run, so they are not part of the name.
std::string StableName(const std::string& portName) {
    // "Synth Port 1 20:0" becomes "Synth Port 1"; "Port A" keeps its name because its tail has no
    // colon and is not all digits.
    const std::size_t space = portName.rfind(' ');
    if (space == std::string::npos) return portName;
    const std::string tail = portName.substr(space + 1);
    const bool numbers = !tail.empty() && tail.find(':') != std::string::npos &&
                         std::all_of(tail.begin(), tail.end(), [](char c) { return c == ':' || (c >= '0' && c <= '9'); });
    return numbers ? portName.substr(0, space) : portName;
}

// One object per process lists the sources.
struct SourceLister {
    std::mutex lock;
    MIDIService service = MIDIService::Any;
    std::unique_ptr<RtMidiIn> input;
};
// The shared lister is guarded by its mutex, since Create, SetDestinationUniqueID and CheckSetup
// all list sources.
SourceLister& Lister() {
    static SourceLister lister;
    return lister;
}

std::vector<std::string> PortNames(RtMidiIn& in) {
    std::vector<std::string> names;
    try {
        const unsigned count = in.getPortCount();
        // If RtMidi throws midway, the names gathered so far are returned, which may be none.
        for (unsigned i = 0; i < count; ++i) names.push_back(in.getPortName(i));
    } catch (const std::exception&) {
    }
    return names;
}

}  // namespace

const MIDIPacket* MIDIPacketNext(const MIDIPacket* packet) {
    // Packets lie back to back, so the next one starts right after this one's data bytes; the
    // caller must stop after numPackets.
    const UInt8* next = packet->data + packet->length;
    return reinterpret_cast<const MIDIPacket*>(next);
}

void MIDISetService(MIDIService service) { gService = service; }

MIDIService MIDICurrentService() {
    const MIDIService chosen = gService;
    if (chosen != MIDIService::Any) return chosen;
    // Never returns Any, so callers that pass this to OpenInput always name a real service.
    return access("/dev/snd/seq", R_OK | W_OK) == 0 ? MIDIService::AlsaSequencer : MIDIService::Jack;
}

SInt32 MIDIUniqueIDOfName(const std::string& name) {
    UInt32 hash = 2166136261u;  // FNV-1a
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    // Masking to 31 bits keeps the ID non-negative and the zero case becomes 1, so no name yields
    // 0 or -1; the same name gives the same ID in every run.
    hash &= 0x7FFFFFFFu;
    return hash == 0 ? 1 : static_cast<SInt32>(hash);
}

std::vector<MIDISource> MIDIGetSources() {
    SourceLister& lister = Lister();
    std::lock_guard<std::mutex> hold(lister.lock);
    const MIDIService service = MIDICurrentService();
    // The cached input is reopened only when the current service differs from the one it was
    // opened for, or when it could not be opened before.
    if (!lister.input || lister.service != service) {
        lister.input = OpenInput(service, "MIDI sources");
        lister.service = service;
    }
    std::vector<MIDISource> sources;
    if (!lister.input) return sources;
    for (const std::string& port : PortNames(*lister.input)) {
        MIDISource s;
        s.name = StableName(port);
        s.uniqueID = MIDIUniqueIDOfName(s.name);
        sources.push_back(std::move(s));
    }
    return sources;
}

// One RtMidi input with the packet list its messages are handed out in. RtMidi
// calls one input's callback on one thread, so the list needs no lock.
struct MIDIClient::Port {
    std::unique_ptr<RtMidiIn> input;
    MIDIReadProc read = nullptr;
    void* readRefCon = nullptr;
    void* sourceRefCon = nullptr;
    std::string name;
    bool connected = false;
    MIDIPacketList list;

    // Each message becomes a single packet in the reused list, cut to kMaxBytes, with a zero
    // timestamp; the read proc is called on RtMidi's thread before the next message overwrites it.
    static void Receive(double, std::vector<unsigned char>* message, void* self) {
        auto* port = static_cast<Port*>(self);
        if (message == nullptr || message->empty()) return;
        MIDIPacket& p = port->list.packet[0];
        p.timeStamp = 0;
        p.length = static_cast<UInt16>(std::min<std::size_t>(message->size(), MIDIPacket::kMaxBytes));
        std::memcpy(p.data, message->data(), p.length);
        port->list.numPackets = 1;
        port->read(&port->list, port->readRefCon, port->sourceRefCon);
    }
};

MIDIClient::MIDIClient(std::string name, MIDINotifyProc notify, void* refCon)
    : mName(std::move(name)), mNotify(notify), mNotifyRefCon(refCon) {}

MIDIClient::~MIDIClient() = default;

std::unique_ptr<MIDIClient> MIDIClient::Create(const std::string& name, MIDINotifyProc notify, void* refCon) {
    // A throwaway input is opened only to check that the service answers; the current source names
    // become the baseline for CheckSetup.
    if (name.empty() || !OpenInput(MIDICurrentService(), name + " check")) return nullptr;
    std::unique_ptr<MIDIClient> client(new MIDIClient(name, notify, refCon));
    for (const MIDISource& s : MIDIGetSources()) client->mLastSources.push_back(s.name);
    return client;
}

bool MIDIClient::CreateInputPort(const std::string& name, MIDIReadProc read, void* refCon) {
    // A client has at most one input port; its callback is set only when a source is connected.
    if (read == nullptr || mInput) return false;
    auto port = std::make_unique<Port>();
    port->input = OpenInput(MIDICurrentService(), mName + " input");
    if (!port->input) return false;
    port->read = read;
    port->readRefCon = refCon;
    port->name = name;
    mInput = std::move(port);
    return true;
}

bool MIDIClient::CreateDestination(const std::string& name, MIDIReadProc read, void* refCon) {
    if (read == nullptr || mDestination) return false;
    auto port = std::make_unique<Port>();
    port->input = OpenInput(MIDICurrentService(), mName);
    if (!port->input) return false;
    port->read = read;
    port->readRefCon = refCon;
    port->name = name;
    try {
        port->input->setCallback(&Port::Receive, port.get());
        // A virtual port lets other programs send to this client; messages go to Receive, and the
        // ID is derived from the client and port names.
        port->input->openVirtualPort(name);
    } catch (const std::exception&) {
        return false;
    }
    mDestinationID = MIDIUniqueIDOfName(mName + ":" + name);
    mDestination = std::move(port);
    return true;
}

bool MIDIClient::SetDestinationUniqueID(SInt32 id) {
    // 0 and -1 are refused, as is any ID already held by a current source.
    if (!mDestination || id == 0 || id == -1) return false;
    for (const MIDISource& s : MIDIGetSources()) {
        if (s.uniqueID == id) return false;
    }
    mDestinationID = id;
    return true;
}

bool MIDIClient::ConnectSource(const MIDISource& source, void* sourceRefCon) {
    if (!mInput) return false;
    // Any previous connection is closed first, so at most one source is connected; the first port
    // whose stable name matches is used.
    DisconnectSource();
    const std::vector<std::string> ports = PortNames(*mInput->input);
    for (unsigned i = 0; i < ports.size(); ++i) {
        if (StableName(ports[i]) != source.name) continue;
        try {
            mInput->sourceRefCon = sourceRefCon;
            mInput->input->setCallback(&Port::Receive, mInput.get());
            mInput->connected = true;
            mInput->input->openPort(i, mInput->name);
            return mInput->input->isPortOpen();
        } catch (const std::exception&) {
            return false;
        }
    }
    return false;
}

void MIDIClient::DisconnectSource() {
    // Does nothing when no source is connected; the callback is cancelled after the port closes.
    if (!mInput || !mInput->connected) return;
    mInput->connected = false;
    try {
        mInput->input->closePort();
        mInput->input->cancelCallback();
    } catch (const std::exception&) {
    }
}

void MIDIClient::CheckSetup() {
    std::vector<std::string> now;
    for (const MIDISource& s : MIDIGetSources()) now.push_back(s.name);
    // The lists are compared in order, so a reordering of the same sources also counts as a change
    // and is reported.
    if (now == mLastSources) return;
    mLastSources = std::move(now);
    if (mNotify != nullptr) {
        MIDINotification note;
        note.messageID = kMIDIMsgSetupChanged;
        mNotify(&note, mNotifyRefCon);
    }
}
