// Cutting one MIDI packet's bytes into messages for the engine. Each message
// is handed over as a DorvuMIDIPacket by its status byte's length: 3 bytes
// for 0x8n, 0x9n, 0xAn, 0xBn, 0xEn; 2 for 0xCn, 0xDn; 1 for real-time
// messages 0xF8-0xFF. Any other byte where a status is expected (system
// exclusive or common, or a data byte under running status) is handed over
// alone and ends the packet; so does a message cut short by the packet's end,
// which is not handed over. Only bytes inside the packet are ever read.
#pragma once

#include <cstddef>

#include "engine/DorvuMIDIPacket.h"

using MIDIMessageHandler = void (*)(DorvuMIDIPacket* message, void* context);

void WalkMIDIPacket(const UInt8* bytes, std::size_t length, MIDIMessageHandler handle, void* context);
