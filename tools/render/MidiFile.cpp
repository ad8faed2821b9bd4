/*
 * Reads a standard MIDI file into a flat list of channel messages. Cursor is a bounds-checked
 * reader over a byte range. ReadTrack turns one track chunk into TickEvents with absolute ticks,
 * keeping tempo changes. ParseMidiFile checks the header and walks the chunks, merging every track
 * into one list. It then stable-sorts that list by tick and converts ticks to seconds, changing
 * the rate at each tempo event.
 */
#include "MidiFile.h"

#include <algorithm>
#include <cstddef>
#include <map>

namespace {

struct TickEvent {
    std::uint64_t tick;
    std::size_t order;  // file order, so that equal ticks keep it
    bool isTempo;
    std::uint32_t tempo;  // microseconds per quarter note
    MidiEvent message;
};

class Cursor {
public:
    Cursor(const std::uint8_t* p, std::size_t n) : mP(p), mN(n) {}
    bool AtEnd() const { return mOff >= mN; }
    bool Byte(std::uint8_t& b) {
        if (mOff >= mN) return false;
        b = mP[mOff++];
        return true;
    }
    bool Skip(std::size_t n) {
        // mOff never passes mN, because Byte and Skip advance only within bounds, so this
        // subtraction cannot wrap.
        if (mN - mOff < n) return false;
        mOff += n;
        return true;
    }
    // Seven bits per byte, high bit meaning more follow; 0x81 0x00 gives 128. A fifth byte is
    // refused, which caps values at 28 bits.
    bool VarLen(std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b;
            if (!Byte(b)) return false;
            value = (value << 7) | (b & 0x7F);
            if ((b & 0x80) == 0) return true;
        }
        return false;
    }
    const std::uint8_t* Here() const { return mP + mOff; }
    std::size_t Left() const { return mN - mOff; }

private:
    const std::uint8_t* mP;
    std::size_t mN;
    std::size_t mOff = 0;
};

std::uint32_t BE32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint16_t BE16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// Taken by value, so each track has its own position and running status. The order field counts
// across all tracks.
bool ReadTrack(Cursor track, std::vector<TickEvent>& out) {
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    while (!track.AtEnd()) {
        std::uint32_t delta;
        if (!track.VarLen(delta)) return false;
        tick += delta;
        std::uint8_t status;
        if (!track.Byte(status)) return false;
        if (status == 0xFF) {
            std::uint8_t type;
            std::uint32_t length;
            if (!track.Byte(type) || !track.VarLen(length) || track.Left() < length) return false;
            if (type == 0x51 && length == 3) {
                const std::uint8_t* p = track.Here();
                // A 24-bit big-endian value: bytes 07 A1 20 give 500000 microseconds per quarter
                // note.
                const std::uint32_t tempo = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
                out.push_back({tick, out.size(), true, tempo, {}});
            }
            track.Skip(length);
            // End of track stops the track even if bytes follow it in the chunk.
            if (type == 0x2F) break;
            continue;
        }
        // System exclusive data is skipped and leaves running status unchanged.
        if (status == 0xF0 || status == 0xF7) {
            std::uint32_t length;
            if (!track.VarLen(length) || !track.Skip(length)) return false;
            continue;
        }
        std::uint8_t data1;
        if (status < 0x80) {  // running status: this byte is the first data byte
            if (running == 0) return false;
            data1 = status;
            status = running;
        } else {
            running = status;
            if (!track.Byte(data1)) return false;
        }
        std::uint8_t data2 = 0;
        const std::uint8_t kind = status & 0xF0;
        // Program change and channel pressure carry one data byte; the other channel messages
        // carry two.
        if (kind != 0xC0 && kind != 0xD0 && !track.Byte(data2)) return false;
        out.push_back({tick, out.size(), false, 0, {0, status, data1, data2}});
    }
    return true;
}

}  // namespace

bool ParseMidiFile(const std::vector<std::uint8_t>& bytes, std::vector<MidiEvent>& events,
                   std::string& error) {
    events.clear();
    Cursor file(bytes.data(), bytes.size());
    // Fourteen bytes cover the header's ID, its length, the format, the track count and the
    // division.
    if (bytes.size() < 14 || BE32(bytes.data()) != 0x4D546864 || BE32(bytes.data() + 4) < 6) {
        error = "not a standard MIDI file";
        return false;
    }
    const std::uint16_t tracks = BE16(bytes.data() + 10);
    const std::int16_t division = static_cast<std::int16_t>(BE16(bytes.data() + 12));
    // The declared header length is honoured, so a longer header is skipped whole.
    file.Skip(8 + BE32(bytes.data() + 4));
    std::vector<TickEvent> all;
    // Chunks with another ID are skipped but still count toward the declared number of tracks.
    for (int t = 0; t < tracks && !file.AtEnd(); ++t) {
        if (file.Left() < 8) break;
        const std::uint32_t id = BE32(file.Here());
        const std::uint32_t length = BE32(file.Here() + 4);
        file.Skip(8);
        if (file.Left() < length) {
            error = "track runs past the end of the file";
            return false;
        }
        if (id == 0x4D54726B && !ReadTrack(Cursor(file.Here(), length), all)) {
            error = "damaged track";
            return false;
        }
        file.Skip(length);
    }
    // Stable, so events on one tick keep the order of tracks, then the order within each track.
    std::stable_sort(all.begin(), all.end(),
                     [](const TickEvent& a, const TickEvent& b) { return a.tick < b.tick; });

    // Ticks to seconds through the tempo map (or SMPTE frames).
    double secondsPerTick;
    const bool smpte = division < 0;
    if (smpte) {
        // The high byte is minus the frames per second. For division 0xE728, the high byte is -25
        // and the low byte 40, so one tick is 1/1000 s.
        const int fps = -(division >> 8);
        const int ticksPerFrame = division & 0xFF;
        secondsPerTick = 1.0 / (fps * (ticksPerFrame > 0 ? ticksPerFrame : 1));
    } else {
        // Before any tempo event, the tempo is 0.5 s per quarter note. Division 480 gives 1/960 s
        // per tick, and 0 falls back to 96.
        secondsPerTick = 0.5 / (division > 0 ? division : 96);
    }
    double seconds = 0;
    std::uint64_t lastTick = 0;
    for (const TickEvent& e : all) {
        // The gap is timed at the rate in force before this event, so a tempo change affects only
        // later ticks.
        seconds += static_cast<double>(e.tick - lastTick) * secondsPerTick;
        lastTick = e.tick;
        if (e.isTempo) {
            if (!smpte) secondsPerTick = e.tempo / 1e6 / (division > 0 ? division : 96);
            continue;
        }
        // Only channel messages are emitted; tempo events just change the rate.
        MidiEvent m = e.message;
        m.seconds = seconds;
        events.push_back(m);
    }
    return true;
}
