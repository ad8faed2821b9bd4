/*
 * Sets up a MIDI client with a virtual destination and an input port that both pass every incoming
 * message to the engine. A periodic idler on the main thread asks the client to check the setup,
 * and the notify routine records a change in an atomic flag. ConnectCoreMIDISource uses the saved
 * settings to choose one source, and ConnectedCoreMIDISource reports that source. InitCoreMIDI
 * must run before connecting, and DisposeCoreMIDI undoes both.
 */
#include "app/CoreMIDIInput.h"

#include <memory>

#include "app/AppContext.h"
#include "app/DeviceMenus.h"
#include "app/MIDIMessageWalk.h"
#include "engine/CDRE.h"
#include "platform/carbon/TextUtils.h"
#include "platform/powerplant/LPeriodical.h"

// Atomic because the notify routine may run on a thread other than the one that reads and clears
// the flag.
std::atomic<bool> gMIDISetupChanged{false};

namespace {

// Ticks are sixtieths of a second, so the setup is checked about twice a second.
constexpr UInt32 kSetupCheckTicks = 30;

// The only live client; null before InitCoreMIDI and after DisposeCoreMIDI.
std::unique_ptr<MIDIClient> sClient;
// 0 means no source is connected.
SInt32 sConnectedSource = 0;

// The MIDI service tells of new and gone sources only when asked: the main
// thread's idle time compares the source list now and then, and the client
// calls the notify routine on a change, as a run-loop notification would.
class TSetupWatcher final : public LPeriodical {
public:
    void SpendTime(const EventRecord&) override {
        // Unsigned subtraction keeps the interval correct across a TickCount wrap, and because
        // mLastCheck starts at 0 the first pass checks at once.
        if (sClient == nullptr || TickCount() - mLastCheck < kSetupCheckTicks) return;
        mLastCheck = TickCount();
        sClient->CheckSetup();
    }

private:
    UInt32 mLastCheck = 0;
};
// Made once and never destroyed: the idler list may go before it at exit.
TSetupWatcher& Watcher() {
    static TSetupWatcher* watcher = new TSetupWatcher;
    return *watcher;
}

// Null engine context means the message is dropped.
void HandToEngine(DorvuMIDIPacket* message, void* engine) {
    if (engine != nullptr) static_cast<CDRE*>(engine)->ProcessPacket(message);
}

}  // namespace

Boolean InitCoreMIDI(AppContext& context) {
    // Clears any earlier client first, so a failure below leaves sClient null and coreMIDIUp
    // false.
    DisposeCoreMIDI(context);
    std::unique_ptr<MIDIClient> client = MIDIClient::Create("Dorvu", &CoreMIDINotifyProc, nullptr);
    if (client == nullptr) return false;
    CDRE* engine = context.engine.get();
    if (!client->CreateInputPort("Dorvu", &CoreMIDIReadProc, engine) ||
        !client->CreateDestination("Dorvu", &CoreMIDIReadProc, engine)) {
        return false;  // the client goes with its port
    }
    PrefsRecord& prefs = context.prefs;
    // Reuses the saved unique ID so that programs connected to "Dorvu" last time find the same
    // destination.
    if (prefs.coreMIDIUID != 0) client->SetDestinationUniqueID(static_cast<SInt32>(prefs.coreMIDIUID));
    // Reads the ID back, whether it was kept or newly assigned, so that Save stores it.
    prefs.coreMIDIUID = static_cast<UInt32>(client->DestinationUniqueID());
    sClient = std::move(client);
    Watcher().StartIdling();
    context.coreMIDIUp = true;
    return true;
}

void ConnectCoreMIDISource(AppContext& context) {
    if (!context.coreMIDIUp || sClient == nullptr) return;
    if (sConnectedSource != 0) {
        sClient->DisconnectSource();
        sConnectedSource = 0;
    }
    const PrefsRecord& prefs = context.prefs;
    // Leaves nothing connected when the extra input is off or no source was chosen.
    if (prefs.extraCoreMIDIInput == 0 || prefs.coreMIDIInput == kNoCoreMIDISource) return;
    const std::optional<MIDISource> source =
        CCoreMIDIInputMenu::GetSourceByUniqueID(static_cast<SInt32>(prefs.coreMIDIInput));
    // A source that is no longer listed, or a failed connection, leaves sConnectedSource at 0.
    if (source && sClient->ConnectSource(*source, nullptr)) sConnectedSource = source->uniqueID;
}

void DisposeCoreMIDI(AppContext& context) {
    Watcher().StopIdling();
    sClient.reset();
    sConnectedSource = 0;
    context.coreMIDIUp = false;
}

void CoreMIDIReadProc(const MIDIPacketList* list, void* engine, void*) {
    if (list == nullptr) return;
    const MIDIPacket* packet = &list->packet[0];
    for (UInt32 i = 0; i < list->numPackets; ++i) {
        // The length is clamped to kMaxBytes, so the walk never reads past the packet's data
        // array.
        const std::size_t length = packet->length < MIDIPacket::kMaxBytes ? packet->length : MIDIPacket::kMaxBytes;
        WalkMIDIPacket(packet->data, length, &HandToEngine, engine);
        // Packets vary in length, so the next one is found by MIDIPacketNext and not by array
        // indexing.
        packet = MIDIPacketNext(packet);
    }
}

void CoreMIDINotifyProc(const MIDINotification* notification, void*) {
    // Only setup changes are recorded; the idle task reacts to the flag.
    if (notification != nullptr && notification->messageID == kMIDIMsgSetupChanged) gMIDISetupChanged = true;
}

SInt32 ConnectedCoreMIDISource() { return sConnectedSource; }
