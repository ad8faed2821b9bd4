// dorvu-render: plays a standard MIDI file through an instrument offline, as
// fast as it can, for benchmarks and listening tests.
//
//   dorvu-render --sample FILE --root KEY --midi FILE.mid --rate HZ --voices N
//                [--filter] [--stream] [--out OUT.wav]
//   dorvu-render --instrument FILE.drin --midi FILE.mid --rate HZ --voices N ...
//
// Prints: voice_frames=<rendered voice-frames> render_seconds=<wall time of
// rendering only> ns_per_voice_frame=<ratio>
#include <chrono>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MidiFile.h"
#include "WaveOut.h"
#include "engine/CDRE.h"
#include "model/DRInst.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/LException.h"

namespace {

struct Options {
    std::string sample, instrument, midi, out;
    int root = 60;
    double rate = 44100;
    int voices = 64;
    bool filter = false;
    bool stream = false;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: dorvu-render (--sample FILE --root KEY | --instrument FILE.drin) --midi FILE.mid"
                 " --rate HZ --voices N [--filter] [--stream] [--out OUT.wav]\n");
    return 2;
}

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--sample") { if (!value(o.sample)) return false; }
        else if (arg == "--instrument") { if (!value(o.instrument)) return false; }
        else if (arg == "--midi") { if (!value(o.midi)) return false; }
        else if (arg == "--out") { if (!value(o.out)) return false; }
        else if (arg == "--root") { if (!value(v)) return false; o.root = std::stoi(v); }
        else if (arg == "--rate") { if (!value(v)) return false; o.rate = std::stod(v); }
        else if (arg == "--voices") { if (!value(v)) return false; o.voices = std::stoi(v); }
        else if (arg == "--filter") o.filter = true;
        else if (arg == "--stream") o.stream = true;
        else return false;
    }
    return !o.midi.empty() && (o.sample.empty() != o.instrument.empty()) && o.rate > 0 &&
           o.voices >= 1 && o.voices <= 64 && o.root >= 1 && o.root <= 127;
}

std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[4096];
    return std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + path;
}

bool SpecFor(const std::string& path, FSSpec& spec) {
    return FSSpecFromPath(Absolute(path), &spec) == noErr;
}

// The sample kind of a file from its type.
SInt16 KindOf(const FSSpec& spec) {
    FInfo info;
    if (FSpGetFInfo(&spec, &info) != noErr) return kResNumNone;
    if (info.fdType == FourCC("AIFF") || info.fdType == FourCC("AIFC")) return kResNumAIFF;
    if (info.fdType == FourCC("WAVE")) return kResNumWAVE;
    if (info.fdType == FourCC("Sd2f")) return kResNumSDII;
    return kResNumWAVE;
}

// One row over the whole keyboard and every velocity.
std::unique_ptr<DRInst> OneRowInstrument(CDRE* engine, const FSSpec& sample, int root, bool filter) {
    auto inst = std::make_unique<DRInst>(engine);
    inst->SetNumRows(1);
    inst->SetSndFile(0, sample);
    inst->SetResNum(0, KindOf(sample));
    inst->SetLoNote(0, 1);
    inst->SetHiNote(0, 127);
    inst->SetPitch(0, static_cast<SInt8>(root));
    inst->SetPan(0, 64);
    inst->SetLevel(0, 127);
    inst->SetMinVel(0, 1);
    inst->SetMaxVel(0, 127);
    inst->SetGroup(0, 0);
    if (filter) {
        FilterPacket f;
        inst->GetFilter(&f);
        f.on = 1;
        f.cutoff = 2000;
        f.resonance = 20;
        inst->SetFilter(&f);
    }
    return inst;
}

// Lets every pending disk read finish before the next block: the tool renders
// faster than real time, and a stream that ran dry would not sound as it does
// when played. The wait is not part of the measured rendering time.
void WaitForStreamReads(const CDRE& engine) {
    for (int v = 0; v < kVoices; ++v) {
        const StreamRecord* record = engine.voiceStream[v];
        while (record != nullptr && record->busy.load(std::memory_order_acquire)) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
}

int ActiveVoices(const CDRE& engine, int limit) {
    int active = 0;
    for (int v = 0; v < limit; ++v) active += engine.voiceChannel[v] != kFreeVoice;
    return active;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) return Usage();

    std::ifstream midiFile(o.midi, std::ios::binary);
    const std::vector<std::uint8_t> midiBytes((std::istreambuf_iterator<char>(midiFile)),
                                              std::istreambuf_iterator<char>());
    std::vector<MidiEvent> events;
    std::string error;
    if (!midiFile || !ParseMidiFile(midiBytes, events, error)) {
        std::fprintf(stderr, "dorvu-render: %s: %s\n", o.midi.c_str(), error.empty() ? "cannot read" : error.c_str());
        return 1;
    }

    std::unique_ptr<CDRE> engine(new CDRE(nullptr));
    engine->SetSampleRate(static_cast<float>(o.rate));
    engine->Unload();
    engine->voiceLimit = static_cast<UInt32>(o.voices);
    engine->headroom = 4;  // room for 64 voices at full level

    std::unique_ptr<DRInst> inst;
    FSSpec spec;
    try {
        if (!SpecFor(o.sample.empty() ? o.instrument : o.sample, spec)) {
            std::fprintf(stderr, "dorvu-render: no such file\n");
            return 1;
        }
        inst = o.sample.empty() ? std::make_unique<DRInst>(spec, engine.get())
                                : OneRowInstrument(engine.get(), spec, o.root, o.filter);
        if (!inst->LoadInst(0, 1, true, 0, false, o.stream)) {
            std::fprintf(stderr, "dorvu-render: the instrument could not be loaded\n");
            return 1;
        }
    } catch (const LException& e) {
        std::fprintf(stderr, "dorvu-render: %s\n", e.what());
        return 1;
    }
    inst.reset();  // the engine keeps its own copy
    engine->ready = 1;

    // Every event goes in before the block that contains its frame; then two
    // seconds of tail let the releases ring out.
    const double lastSeconds = events.empty() ? 0 : events.back().seconds;
    const std::uint64_t totalFrames = static_cast<std::uint64_t>((lastSeconds + 2.0) * o.rate);
    WaveOut wave;
    if (!o.out.empty() && !wave.Open(o.out, static_cast<int>(o.rate))) {
        std::fprintf(stderr, "dorvu-render: cannot write %s\n", o.out.c_str());
        return 1;
    }
    SInt32 out[kOutputPairs][2][32];
    std::size_t next = 0;
    std::uint64_t voiceFrames = 0;
    std::chrono::steady_clock::duration rendering{};
    for (std::uint64_t frame = 0; frame < totalFrames; frame += 32) {
        const double blockEnd = static_cast<double>(frame + 32) / o.rate;
        for (; next < events.size() && events[next].seconds < blockEnd; ++next) {
            DorvuMIDIPacket packet{};
            packet.status = events[next].status;
            packet.data1 = events[next].data1;
            packet.data2 = events[next].data2;
            engine->ProcessPacket(&packet);
        }
        const auto start = std::chrono::steady_clock::now();
        engine->CalcAudioBuffer(out, 32);
        rendering += std::chrono::steady_clock::now() - start;
        voiceFrames += 32u * static_cast<unsigned>(ActiveVoices(*engine, o.voices));
        if (o.stream) {
            engine->CleanStreams();
            WaitForStreamReads(*engine);
        }
        if (wave.IsOpen()) wave.Write(out[0], 32);
    }
    wave.Close();
    engine->Unload();

    const double seconds = std::chrono::duration<double>(rendering).count();
    std::printf("voice_frames=%llu render_seconds=%.6f ns_per_voice_frame=%.3f\n",
                static_cast<unsigned long long>(voiceFrames), seconds,
                voiceFrames ? seconds * 1e9 / static_cast<double>(voiceFrames) : 0.0);
    return 0;
}
