// Small SoundFont 2 files made at test time: presets, instruments and samples
// given as plain records, written as a 'RIFF' (or 'RIFX') file with the
// hydra's terminal records. Chunks can be left out or given wrong sizes to
// test the reader's refusals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace sfwriter {

// Generator operator numbers as the SoundFont 2 format lists them; only these are used by the
// tests.
enum Gen : uint16_t {
    kStartOffset = 0, kEndOffset = 1, kLoopStartOffset = 2, kLoopEndOffset = 3, kPan = 17,
    kAttack = 34, kHold = 35, kDecay = 36, kSustain = 37, kRelease = 38, kKeynumToHold = 39,
    kKeynumToDecay = 40, kInstrument = 41,
    kKeyRange = 43, kVelRange = 44, kAttenuation = 48, kCoarseTune = 51, kFineTune = 52,
    kSampleID = 53, kSampleModes = 54, kRootKey = 58,
};

// One generator record: an operator and a 16-bit amount, written as two words in the file's byte
// order.
struct G {
    uint16_t oper;
    uint16_t amount;
};
// Packs low into the low byte and high into the high byte. For example, Range(36, 72) = 36 | 72 <<
// 8 = 18468; little-endian output puts 36 first. The operator 0 is replaced by the callers.
inline G Range(int low, int high) { return G{0, static_cast<uint16_t>(low | (high << 8))}; }
inline G KeyRange(int low, int high) { return G{kKeyRange, Range(low, high).amount}; }
inline G VelRange(int low, int high) { return G{kVelRange, Range(low, high).amount}; }
// A negative value is stored as its 16-bit two's complement: -300 becomes 65236.
inline G Amount(uint16_t oper, int value) { return G{oper, static_cast<uint16_t>(value)}; }

using Zone = std::vector<G>;

// Build works out the index of the first zone in pbag from the zone counts; it is not stored here.
struct Preset {
    std::string name;
    uint16_t program = 0;
    uint16_t bank = 0;
    std::vector<Zone> zones;
};

struct Instrument {
    std::string name;
    std::vector<Zone> zones;
};

// Positions are absolute word indexes into the 'smpl' data. They are written unchanged into the
// shdr record.
struct Sample {
    std::string name;
    uint32_t start = 0, end = 0, startLoop = 0, endLoop = 0;
    uint32_t rate = 22050;
    uint8_t pitch = 60;
    int8_t correction = 0;
};

struct Font {
    std::vector<Preset> presets;
    std::vector<Instrument> instruments;
    std::vector<Sample> samples;
    std::vector<int16_t> words;  // the 'smpl' data
    bool rifx = false;
    std::string form = "sfbk";
    std::map<std::string, int> sizeChange;  // hydra sub-chunk id -> zero bytes added (negative: cut)
    std::vector<std::string> omit;          // hydra sub-chunks left out
    bool oddChunk = false;                  // an odd-sized chunk (and its pad byte) before the lists
};

// Grows a byte buffer in the byte order chosen at construction: big-endian for 'RIFX',
// little-endian for 'RIFF'.
class Bytes {
public:
    explicit Bytes(bool big) : mBig(big) {}
    // Writes exactly the first four characters of id.
    void Id(const std::string& id) { mData.insert(mData.end(), id.begin(), id.begin() + 4); }
    void U8(uint8_t v) { mData.push_back(v); }
    void U16(uint16_t v) {
        if (mBig) { U8(uint8_t(v >> 8)); U8(uint8_t(v)); } else { U8(uint8_t(v)); U8(uint8_t(v >> 8)); }
    }
    void U32(uint32_t v) {
        // Each 32-bit value is written as two 16-bit halves, high half first when big-endian.
        if (mBig) { U16(uint16_t(v >> 16)); U16(uint16_t(v)); } else { U16(uint16_t(v)); U16(uint16_t(v >> 16)); }
    }
    void Name(const std::string& name) {
        // Names take a fixed 20 bytes: longer names are cut and shorter ones are zero-filled.
        for (size_t i = 0; i < 20; ++i) U8(i < name.size() ? uint8_t(name[i]) : 0);
    }
    void Append(const Bytes& other) { mData.insert(mData.end(), other.mData.begin(), other.mData.end()); }
    // Writes the id and a size field of the body length plus sizeChange, then the body. A negative
    // change removes bytes from the body's tail, and a positive change appends zeros. A final pad
    // byte, not counted in the size, keeps the buffer even. For example, a 3-byte body gives 4 + 4
    // + 3 = 11 bytes plus the pad.
    void Chunk(const std::string& id, const Bytes& body, int sizeChange = 0) {
        Id(id);
        U32(uint32_t(int(body.mData.size()) + sizeChange));
        Append(body);
        if (sizeChange < 0) mData.erase(mData.end() - std::ptrdiff_t(-sizeChange), mData.end());
        for (int i = 0; i < sizeChange; ++i) U8(0);
        if (mData.size() & 1) U8(0);
    }
    const std::vector<uint8_t>& Data() const { return mData; }
    bool big() const { return mBig; }

private:
    bool mBig;
    std::vector<uint8_t> mData;
};

// Builds the whole file. phdr records are 38 bytes, inst records 22, and shdr records 46; each
// array ends with a terminal record.
inline std::vector<uint8_t> Build(const Font& font) {
    const bool big = font.rifx;
    auto has = [&](const std::string& id) {
        for (const auto& o : font.omit) if (o == id) return false;
        return true;
    };
    auto change = [&](const std::string& id) {
        auto it = font.sizeChange.find(id);
        return it == font.sizeChange.end() ? 0 : it->second;
    };
    Bytes pdta(big), phdr(big), pbag(big), pgen(big), inst(big), ibag(big), igen(big), shdr(big), mod(big);
    pdta.Id("pdta");
    // Running indexes: each header stores the index of its first bag, and each bag the index of
    // its first generator. A preset with zones of 1 and 2 generators gives bags starting at 0 and
    // 1, and a terminal bag at 3.
    uint16_t bag = 0, gen = 0;
    for (const auto& p : font.presets) {
        phdr.Name(p.name); phdr.U16(p.program); phdr.U16(p.bank); phdr.U16(bag);
        phdr.U32(0); phdr.U32(0); phdr.U32(0);
        for (const auto& z : p.zones) {
            pbag.U16(gen); pbag.U16(0);
            for (const auto& g : z) { pgen.U16(g.oper); pgen.U16(g.amount); ++gen; }
            ++bag;
        }
    }
    // The terminal records carry the final counts, so the last preset's zones end where the
    // terminal begins. pgen ends with one empty 4-byte record.
    phdr.Name("EOP"); phdr.U16(0); phdr.U16(0); phdr.U16(bag); phdr.U32(0); phdr.U32(0); phdr.U32(0);
    pbag.U16(gen); pbag.U16(0);
    pgen.U32(0);
    // The instrument level starts its indexes again from zero.
    bag = 0; gen = 0;
    for (const auto& i : font.instruments) {
        inst.Name(i.name); inst.U16(bag);
        for (const auto& z : i.zones) {
            ibag.U16(gen); ibag.U16(0);
            for (const auto& g : z) { igen.U16(g.oper); igen.U16(g.amount); ++gen; }
            ++bag;
        }
    }
    inst.Name("EOI"); inst.U16(bag);
    ibag.U16(gen); ibag.U16(0);
    igen.U32(0);
    for (const auto& s : font.samples) {
        shdr.Name(s.name); shdr.U32(s.start); shdr.U32(s.end); shdr.U32(s.startLoop); shdr.U32(s.endLoop);
        // After the pitch and correction comes a sample link of 0 and a sample type of 1.
        shdr.U32(s.rate); shdr.U8(s.pitch); shdr.U8(uint8_t(s.correction)); shdr.U16(0); shdr.U16(1);
    }
    shdr.Name("EOS"); for (int i = 0; i < 5; ++i) shdr.U32(0); shdr.U8(0); shdr.U8(0); shdr.U16(0); shdr.U16(0);
    // A single all-zero 10-byte modulator record, used as both 'pmod' and 'imod'.
    mod.U32(0); mod.U32(0); mod.U16(0);
    // The sub-chunks are written in this fixed order; leaving one out closes the gap, and the
    // others keep their order.
    const std::pair<const char*, Bytes*> parts[] = {{"phdr", &phdr}, {"pbag", &pbag}, {"pmod", &mod},
                                                    {"pgen", &pgen}, {"inst", &inst}, {"ibag", &ibag},
                                                    {"imod", &mod},  {"igen", &igen}, {"shdr", &shdr}};
    for (const auto& [id, body] : parts) {
        if (has(id)) pdta.Chunk(id, *body, change(id));
    }
    Bytes info(big), sdta(big), smpl(big), body(big), file(big);
    info.Id("INFO");
    Bytes version(big);
    // The 'ifil' version is written as major 2, minor 1.
    version.U16(2); version.U16(1);
    info.Chunk("ifil", version);
    sdta.Id("sdta");
    for (int16_t w : font.words) smpl.U16(uint16_t(w));
    sdta.Chunk("smpl", smpl);
    body.Id(font.form);
    // The odd chunk comes right after the form type, ahead of all three lists.
    if (font.oddChunk) {
        Bytes odd(big);
        odd.U8(1); odd.U8(2); odd.U8(3);
        body.Chunk("junk", odd);
    }
    body.Chunk("LIST", info);
    body.Chunk("LIST", sdta);
    body.Chunk("LIST", pdta);
    file.Chunk(big ? "RIFX" : "RIFF", body);
    return file.Data();
}

// The result is the stream state after the write, so a path that cannot be opened gives false.
inline bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// A font of one sample of n words (a ramp) under one instrument with the
// given zones, played by one preset with the given zones; a preset zone
// names instrument 0 when it has no instrument generator of its own.
inline Font OneSampleFont(std::vector<Zone> presetZones, std::vector<Zone> instZones, int n = 64) {
    // Sample "Ramp" spans words 0..n and loops from 8 to n-8. The words are n ramp values (i ×
    // 100) and then 46 zeros, so n = 64 gives 110 words.
    Font f;
    f.samples.push_back(Sample{"Ramp", 0, uint32_t(n), 8, uint32_t(n - 8), 22050, 60, 0});
    for (int i = 0; i < n + 46; ++i) f.words.push_back(int16_t(i < n ? i * 100 : 0));
    // Zones that do not name a sample get sample 0 appended as their last generator. Zones that
    // name their own keep it.
    for (auto& z : instZones) {
        bool named = false;
        for (const auto& g : z) named = named || g.oper == kSampleID;
        if (!named) z.push_back(Amount(kSampleID, 0));
    }
    f.instruments.push_back(Instrument{"Inst", instZones});
    // Preset zones are completed the same way with instrument 0.
    for (auto& z : presetZones) {
        bool named = false;
        for (const auto& g : z) named = named || g.oper == kInstrument;
        if (!named) z.push_back(Amount(kInstrument, 0));
    }
    f.presets.push_back(Preset{"Preset", 0, 0, presetZones});
    return f;
}


// The General MIDI SoundFont Debian installs, and cuts of it.
inline const char* const kGMFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// A file that cannot be opened gives an empty vector.
inline std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Always reads little-endian, so these helpers suit 'RIFF' files only.
inline uint32_t LE32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

inline void PutLE32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A copy of a 'RIFF' SoundFont that keeps only its first `keep` presets: the
// preset header array is cut after record `keep`, which becomes the terminal record.
inline std::vector<uint8_t> KeepPresets(std::vector<uint8_t> font, uint32_t keep) {
    // Walks the top-level chunks after the 12-byte RIFF header, stepping over each pad byte, until
    // it finds LIST 'pdta'. It then walks that list's sub-chunks to 'phdr'.
    for (size_t at = 12; at + 12 <= font.size();) {
        const uint32_t size = LE32(font, at + 4);
        if (std::memcmp(&font[at], "LIST", 4) == 0 && std::memcmp(&font[at + 8], "pdta", 4) == 0) {
            for (size_t sub = at + 12; sub + 8 <= at + 8 + size;) {
                const uint32_t subSize = LE32(font, sub + 4);
                if (std::memcmp(&font[sub], "phdr", 4) == 0) {
                    // The kept bytes are `keep` presets plus the next record, which then serves as
                    // the terminal. For example, keep = 2 keeps 3 × 38 = 114 bytes.
                    const uint32_t kept = (keep + 1) * 38;
                    font.erase(font.begin() + long(sub + 8 + kept), font.begin() + long(sub + 8 + subSize));
                    PutLE32(font, sub + 4, kept);
                    // Three sizes shrink by the removed bytes: phdr, the pdta list, and the RIFF
                    // size, which is the file length minus 8.
                    PutLE32(font, at + 4, size - (subSize - kept));
                    PutLE32(font, 4, uint32_t(font.size() - 8));
                    return font;
                }
                sub += 8 + subSize;
            }
        }
        at += 8 + size + (size & 1);
    }
    // If no pdta list or phdr is found, the result is empty.
    return {};
}

}  // namespace sfwriter
