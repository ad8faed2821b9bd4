// Small SampleCell instrument files made at test time: an IFF 'FORM' of type
// 'SCin' with the sample file list ('FILA' aliases or 'FILP' paths), regions
// ('KeyS'), keygroups ('KeyP') and general parameters ('GenP'), big-endian,
// without pad bytes.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace scwriter {

class Bytes {
public:
    void U8(uint8_t v) { data.push_back(v); }
    void U16(int v) { U8(uint8_t(v >> 8)); U8(uint8_t(v)); }
    void U32(int64_t v) { U16(int(v >> 16)); U16(int(v & 0xFFFF)); }
    void Id(const char* id) { data.insert(data.end(), id, id + 4); }
    void Text(const std::string& s, size_t field) {
        U8(uint8_t(s.size() < 255 ? s.size() : 255));  // a longer text claims the most a length byte can
        for (size_t i = 1; i < field; ++i) U8(i <= s.size() ? uint8_t(s[i - 1]) : 0);
    }
    void Raw(const std::vector<uint8_t>& b) { data.insert(data.end(), b.begin(), b.end()); }
    void Chunk(const char* id, const Bytes& body) {
        Id(id);
        U32(int64_t(body.data.size()));
        Raw(body.data);
    }
    std::vector<uint8_t> data;
};

struct Region {
    int file = 0, reference = 1, channel = 1, start = 1, end = 1001;
    std::string name;
    int startOffset = 0, fineTuning = 63, loop = 0;
};

struct Zone {
    int left = 0, right = -1, lowestVelocity = 0, level = 99, rootKey = 60;
};

struct Keygroup {
    int topKey = 127, pan = 0;
    std::vector<Zone> zones{Zone{}};
};

struct Instrument {
    std::vector<std::vector<uint8_t>> aliases;  // 'FILA' entries
    std::vector<std::string> paths;             // 'FILP' file names (volume "None"), used without aliases
    std::vector<Region> regions;
    std::vector<Keygroup> keygroups;
    std::vector<int> general;  // 'GenP' words, none: no chunk
    int regionCountChange = 0;  // added to the stored region count
};

inline std::vector<uint8_t> Build(const Instrument& in) {
    Bytes form;
    form.Id("SCin");
    if (!in.aliases.empty()) {
        Bytes fila;
        fila.U32(int64_t(in.aliases.size()));
        for (const auto& a : in.aliases) { fila.U32(int64_t(a.size())); fila.Raw(a); }
        form.Chunk("FILA", fila);
    } else if (!in.paths.empty()) {
        Bytes filp;
        filp.U32(int64_t(in.paths.size()));
        filp.U32(68);
        for (const auto& p : in.paths) { filp.Text("None", 28); filp.U32(0); filp.Text(p, 32); filp.U32(0); }
        form.Chunk("FILP", filp);
    }
    Bytes keys;
    keys.U32(int64_t(in.regions.size()) + in.regionCountChange);
    keys.U32(64);
    keys.U32(0);
    for (const auto& r : in.regions) {
        keys.U32(r.file); keys.U32(r.reference); keys.U16(r.channel); keys.U32(r.start); keys.U32(r.end);
        keys.Text(r.name, 32); keys.U32(r.startOffset); keys.U16(r.fineTuning); keys.U16(r.loop);
        for (int i = 0; i < 6; ++i) keys.U8(0);
    }
    form.Chunk("KeyS", keys);
    Bytes keyp;
    keyp.U16(int(in.keygroups.size()));
    keyp.U32(0);
    for (const auto& g : in.keygroups) {
        keyp.U16(g.topKey); keyp.U16(g.pan); keyp.U16(int(g.zones.size()));
        for (const auto& z : g.zones) {
            keyp.U32(z.left); keyp.U32(z.right); keyp.U16(z.lowestVelocity); keyp.U16(z.level);
            keyp.U32(0); keyp.U16(z.rootKey);
        }
    }
    form.Chunk("KeyP", keyp);
    if (!in.general.empty()) {
        Bytes genp;
        for (int w = 0; w < 30; ++w) genp.U16(w < int(in.general.size()) ? in.general[size_t(w)] : 0);
        form.Chunk("GenP", genp);
    }
    Bytes file;
    file.Chunk("FORM", form);
    return file.data;
}

inline void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace scwriter
