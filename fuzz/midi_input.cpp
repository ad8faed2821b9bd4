// LIBS: dorvu_app
// MIDI packets from other programs and devices, as the read routine walks
// them: the input is cut into packets (a length byte, then up to that many
// bytes), put into a packet list, and handed to the read routine, which
// must read only the packets' own bytes and hand whole messages to the engine.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "app/CoreMIDIInput.h"
#include "app/MIDIMessageWalk.h"
#include "engine/CDRE.h"

namespace {

void Ignore(DorvuMIDIPacket*, void*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CDRE* engine = new CDRE(nullptr);  // the engine the read routine hands messages to

    // The raw walk over exactly the input's bytes.
    std::vector<UInt8> exact(data, data + size);
    WalkMIDIPacket(exact.data(), exact.size(), &Ignore, nullptr);

    // A packet list of up to 16 packets, packed one after the other.
    constexpr std::size_t kMaxPackets = 16;
    std::vector<UInt8> memory(sizeof(MIDIPacketList) + kMaxPackets * sizeof(MIDIPacket));
    auto* list = reinterpret_cast<MIDIPacketList*>(memory.data());
    MIDIPacket* packet = &list->packet[0];
    std::size_t at = 0;
    while (at < size && list->numPackets < kMaxPackets) {
        const std::size_t wanted = data[at++];
        const std::size_t length = std::min(wanted, size - at);
        packet->timeStamp = 0;
        packet->length = static_cast<UInt16>(length);
        std::memcpy(packet->data, data + at, length);
        at += length;
        ++list->numPackets;
        packet = const_cast<MIDIPacket*>(MIDIPacketNext(packet));
    }
    CoreMIDIReadProc(list, engine, nullptr);
    return 0;
}
