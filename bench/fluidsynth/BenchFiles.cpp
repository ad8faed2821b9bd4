/*
 * Builds three benchmark input files byte by byte in memory and writes each with a single save: a
 * generated sine sample as a WAV file with a sampler loop, the same frames as a one-preset
 * SoundFont, and a one-track MIDI file of held keys. Bytes gathers little-endian fields, and
 * Chunk, List and Riff wrap bodies into RIFF chunks. Each writer therefore builds its innermost
 * bodies first and wraps them outward. Quantity gives MIDI delta times their variable-length form,
 * while the MIDI headers are big-endian and are written byte by byte.
 */
#include "BenchFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Little-endian bytes of a file being built.
class Bytes {
public:
    void U8(unsigned v) { data.push_back(char(v & 0xFF)); }
    void U16(unsigned v) { U8(v), U8(v >> 8); }
    void U32(std::uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
    void Tag(const char* fourCC) { data.insert(data.end(), fourCC, fourCC + 4); }
    // A fixed-length, zero-padded name.
    void Name(const char* name, std::size_t length) {
        // Names longer than length are cut to length with no terminating zero, and shorter ones
        // are zero-filled: "EOP" in 20 bytes is 3 letters and 17 zeros.
        for (std::size_t i = 0; i < length; ++i) U8(i < std::strlen(name) ? unsigned(name[i]) : 0);
    }
    void Append(const Bytes& other) { data.insert(data.end(), other.data.begin(), other.data.end()); }
    // A chunk: tag, length, body (padded to an even length).
    void Chunk(const char* tag, const Bytes& body) {
        Tag(tag);
        U32(std::uint32_t(body.data.size()));
        Append(body);
        // The pad byte is not counted in the length just written, so a 15-byte body takes 16 bytes
        // but still declares 15.
        if (body.data.size() % 2) U8(0);
    }
    void List(const char* type, const Bytes& body) {
        Bytes list;
        list.Tag(type);
        list.Append(body);
        Chunk("LIST", list);
    }
    bool Save(const std::string& path) const {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        // fclose runs even after a short write, and true comes back only when the whole buffer was
        // written and the close succeeded.
        const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
        return std::fclose(f) == 0 && written;
    }
    std::vector<char> data;
};

// The RIFF length covers the form tag as well as the body, so it is 4 more than the body's size.
Bytes Riff(const char* form, const Bytes& body) {
    Bytes riffBody, file;
    riffBody.Tag(form);
    riffBody.Append(body);
    file.Chunk("RIFF", riffBody);
    return file;
}

// A MIDI variable-length quantity.
void Quantity(Bytes& b, std::uint32_t v) {
    // Five 7-bit groups are enough for any 32-bit value. Groups are collected low first and
    // emitted high first, each but the last with bit 7 set: 960 is 7*128+64, giving 0x87 0x40, and
    // zero gives the single byte 0.
    unsigned char groups[5];
    int n = 0;
    do {
        groups[n++] = v & 0x7F;
        v >>= 7;
    } while (v);
    while (n--) b.U8(groups[n] | (n ? 0x80 : 0));
}

}  // namespace

LoopedSample MakeLoopedSample(int rate) {
    // The loop runs from frame 1000 to 49000 inclusive, with root key 60. The amplitude of 26000
    // stays under the 16-bit limit, and 0.0071 cycles a frame is about 313 Hz at 44100.
    LoopedSample s{{}, 1000, 49000, rate, 60};
    const int frames = 50000;
    for (int f = 0; f < frames; ++f)
        s.frames.push_back(std::int16_t(std::lround(26000.0 * std::sin(2 * M_PI * 0.0071 * f))));
    return s;
}

bool WriteWave(const std::string& path, const LoopedSample& sample) {
    Bytes fmt, smpl, data, body;
    fmt.U16(1);  // PCM
    fmt.U16(1);  // mono
    fmt.U32(std::uint32_t(sample.rate));
    // The byte rate and the block align of 2 both follow from 2 bytes a frame on one channel.
    fmt.U32(std::uint32_t(sample.rate) * 2);
    fmt.U16(2);
    fmt.U16(16);
    // The sampler chunk: its unity note and one forward loop.
    for (std::uint32_t word : {0u, 0u, std::uint32_t(1e9 / sample.rate), std::uint32_t(sample.rootKey), 0u, 0u, 0u,
                               1u, 0u, 0u, 0u, sample.loopStart, sample.loopEnd, 0u, 0u})
        smpl.U32(word);
    // Casting to uint16 keeps the two's-complement bits, which U16 writes low byte first.
    for (std::int16_t v : sample.frames) data.U16(std::uint16_t(v));
    body.Chunk("fmt ", fmt);
    body.Chunk("smpl", smpl);
    body.Chunk("data", data);
    return Riff("WAVE", body).Save(path);
}

bool WriteSoundFont(const std::string& path, const LoopedSample& sample) {
    Bytes info, ifil, isng, inam;
    // Version 2.1, major word first.
    ifil.U16(2);
    ifil.U16(1);
    isng.Name("EMU8000", 8);
    inam.Name("Dorvu benchmark", 16);
    info.Chunk("ifil", ifil);
    info.Chunk("isng", isng);
    info.Chunk("INAM", inam);

    Bytes smpl, sdta;
    for (std::int16_t v : sample.frames) smpl.U16(std::uint16_t(v));
    for (int i = 0; i < 46; ++i) smpl.U16(0);  // the zeros every sample is followed by
    sdta.Chunk("smpl", smpl);

    // One preset, one instrument, one zone over every key: the sample looped
    // continuously, at its root key.
    Bytes phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
    // Each preset header is 38 bytes: a 20-byte name, preset and bank numbers both 0, the index of
    // its first bag, then three zero words.
    auto presetHeader = [&](const char* name, unsigned bag) {
        phdr.Name(name, 20);
        phdr.U16(0), phdr.U16(0), phdr.U16(bag);
        phdr.U32(0), phdr.U32(0), phdr.U32(0);
    };
    presetHeader("Bench", 0);
    // The terminal EOP record's bag index of 1 marks where the real preset's bags end, which
    // leaves it exactly one bag.
    presetHeader("EOP", 1);
    // There are two bag records of generator and modulator indexes. The preset's bag starts at
    // generator 0, and the terminal one starts at generator 1, after the preset's single
    // generator.
    pbag.U16(0), pbag.U16(0), pbag.U16(1), pbag.U16(0);
    pmod.Name("", 10);
    pgen.U16(41), pgen.U16(0);  // instrument 0
    // The all-zero generator ends the list.
    pgen.U16(0), pgen.U16(0);
    inst.Name("Bench", 20), inst.U16(0);
    inst.Name("EOI", 20), inst.U16(1);
    const unsigned generators[][2] = {{54, 1}, {58, unsigned(sample.rootKey)}, {53, 0}};  // loop, root, sample
    // The terminal bag starts after the three generators, so the one instrument zone owns all of
    // them.
    ibag.U16(0), ibag.U16(0), ibag.U16(unsigned(std::size(generators))), ibag.U16(0);
    imod.Name("", 10);
    for (const auto& g : generators) igen.U16(g[0]), igen.U16(g[1]);
    igen.U16(0), igen.U16(0);
    shdr.Name("Sine", 20);
    shdr.U32(0);
    // The sample's end is the frame count, so the 46 padding zeros lie after it.
    shdr.U32(std::uint32_t(sample.frames.size()));
    shdr.U32(sample.loopStart);
    shdr.U32(sample.loopEnd + 1);  // the first frame after the loop
    shdr.U32(std::uint32_t(sample.rate));
    shdr.U8(unsigned(sample.rootKey)), shdr.U8(0);
    shdr.U16(0), shdr.U16(1);  // no link, mono
    // A 46-byte name fills the whole terminal EOS header: its name followed by 26 zero bytes of
    // fields.
    shdr.Name("EOS", 46);

    Bytes pdta;
    const std::pair<const char*, Bytes*> parts[] = {{"phdr", &phdr}, {"pbag", &pbag}, {"pmod", &pmod},
                                                    {"pgen", &pgen}, {"inst", &inst}, {"ibag", &ibag},
                                                    {"imod", &imod}, {"igen", &igen}, {"shdr", &shdr}};
    // The pdta sub-chunks are written in the fixed order of the table.
    for (const auto& [tag, part] : parts) pdta.Chunk(tag, *part);

    Bytes body;
    body.List("INFO", info);
    body.List("sdta", sdta);
    body.List("pdta", pdta);
    return Riff("sfbk", body).Save(path);
}

bool WriteHeldKeys(const std::string& path, int firstKey, int keys, double spacing, double hold) {
    // 480 ticks a quarter note at 120 beats a minute: 960 ticks a second.
    auto ticks = [](double seconds) { return std::uint32_t(std::lround(seconds * 960)); };
    struct Event {
        std::uint32_t at;
        unsigned status, key, velocity;
    };
    std::vector<Event> events;
    for (int k = 0; k < keys; ++k) {
        events.push_back({ticks(k * spacing), 0x90, unsigned(firstKey + k), 100});
        // Every note-off lands at ticks(hold), whatever its key's strike time.
        events.push_back({ticks(hold), 0x80, unsigned(firstKey + k), 0});
    }
    // A stable sort keeps insertion order among equal times. With spacing 0, all the note-ons at
    // tick 0 stay in key order ahead of the note-offs, and with hold 0 each key's on still comes
    // before its off.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
    Bytes track;
    Quantity(track, 0);
    for (unsigned byte : {0xFFu, 0x51u, 0x03u, 0x07u, 0xA1u, 0x20u}) track.U8(byte);  // 500000 us a quarter
    std::uint32_t now = 0;
    for (const Event& e : events) {
        // Delta times are differences from the previous event and cannot go negative because the
        // events are sorted.
        Quantity(track, e.at - now);
        now = e.at;
        track.U8(e.status), track.U8(e.key), track.U8(e.velocity);
    }
    Quantity(track, ticks(2.0));  // two seconds for the releases, then the end
    track.U8(0xFF), track.U8(0x2F), track.U8(0);

    Bytes file;
    file.Tag("MThd");
    // Header length 6, format 0, one track and a division of 0x01E0, all big-endian.
    for (unsigned byte : {0u, 0u, 0u, 6u, 0u, 0u, 0u, 1u, 0x01u, 0xE0u}) file.U8(byte);
    file.Tag("MTrk");
    const std::uint32_t length = std::uint32_t(track.data.size());
    // The track length is big-endian, unlike the fields Bytes writes.
    for (int shift = 24; shift >= 0; shift -= 8) file.U8(length >> shift);
    file.Append(track);
    return file.Save(path);
}
