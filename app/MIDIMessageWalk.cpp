#include "app/MIDIMessageWalk.h"

namespace {

// 0 for a byte that does not start a message the walk knows.
std::size_t MessageLength(UInt8 status) {
    switch (status & 0xF0) {
        case 0x80: case 0x90: case 0xA0: case 0xB0: case 0xE0: return 3;
        case 0xC0: case 0xD0: return 2;
        default: return status >= 0xF8 ? 1 : 0;
    }
}

}  // namespace

void WalkMIDIPacket(const UInt8* bytes, std::size_t length, MIDIMessageHandler handle, void* context) {
    std::size_t at = 0;
    while (at < length) {
        const std::size_t size = MessageLength(bytes[at]);
        if (at + (size == 0 ? 1 : size) > length) return;  // cut short: not handed over
        DorvuMIDIPacket message{bytes[at], 0, 0, 0, 0};
        if (size >= 2) message.data1 = bytes[at + 1];
        if (size >= 3) message.data2 = bytes[at + 2];
        handle(&message, context);
        if (size == 0) return;  // the rest of the packet cannot be cut safely
        at += size;
    }
}
