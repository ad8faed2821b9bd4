// dorvu-render: plays a standard MIDI file through an instrument, a bank or
// an imported SoundFont offline, as fast as it can, for benchmarks and
// listening tests.
//
//   dorvu-render --sample FILE --root KEY [--midi FILE.mid] --rate HZ --voices N
//                [--filter] [--stream] [--out OUT.wav]
//   dorvu-render --instrument FILE.drin [--midi FILE.mid] ...
//   dorvu-render --bank FILE.drbn [--midi FILE.mid] ...
//   dorvu-render --soundfont FILE.sf2 [--midi FILE.mid] ...
//
// --soundfont imports the file into a temporary folder (with dorvu-import,
// beside this program), loads the first bank made and renders; the folder is
// removed at the end, on SIGINT and SIGTERM too, and one left by a run that
// was killed is removed by the next. Without --midi nothing is rendered: a
// load alone. A path that names no readable file (missing, a folder, a named
// pipe, a device, a socket, a link loop) is refused with exit status 1.
//
// Prints: [import_seconds=<wall time of the import>] load_seconds=<wall time
// of the load> voice_frames=<rendered voice-frames> render_seconds=<wall
// time of rendering only> ns_per_voice_frame=<ratio> peak_rss_kb=<the
// process's peak resident memory>
#include <chrono>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MidiFile.h"
#include "WaveOut.h"
#include "WholeKeyboardRow.h"
#include "ImportRun.h"
#include "TemporaryFolder.h"
#include "engine/CDRE.h"
#include "model/DRBank.h"
#include "model/DRInst.h"
#include "model/EngineLoad.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/LException.h"
#include "tools/support/CommandLineFiles.h"

namespace {

struct Options {
    std::string sample, instrument, bank, soundfont, midi, out;
    int root = 60;
    double rate = 44100;
    int voices = 64;
    bool filter = false;
    bool stream = false;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: dorvu-render (--sample FILE --root KEY | --instrument FILE.drin | --bank FILE.drbn |"
                 " --soundfont FILE.sf2) [--midi FILE.mid] --rate HZ --voices N [--filter] [--stream]"
                 " [--out OUT.wav]\n");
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
        else if (arg == "--bank") { if (!value(o.bank)) return false; }
        else if (arg == "--soundfont") { if (!value(o.soundfont)) return false; }
        else if (arg == "--midi") { if (!value(o.midi)) return false; }
        else if (arg == "--out") { if (!value(o.out)) return false; }
        else if (arg == "--root") { if (!value(v)) return false; o.root = std::stoi(v); }
        else if (arg == "--rate") { if (!value(v)) return false; o.rate = std::stod(v); }
        else if (arg == "--voices") { if (!value(v)) return false; o.voices = std::stoi(v); }
        else if (arg == "--filter") o.filter = true;
        else if (arg == "--stream") o.stream = true;
        else return false;
    }
    const int sources = !o.sample.empty() + !o.instrument.empty() + !o.bank.empty() + !o.soundfont.empty();
    return sources == 1 && o.rate > 0 && o.voices >= 1 && o.voices <= 64 && o.root >= 1 && o.root <= 127;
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
    SetWholeKeyboardRow(*inst, sample, KindOf(sample), root);
    inst->SetLoopOn(0, 1);  // the file's own loop, when it has one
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

// The process's peak resident memory in kB (VmHWM), 0 when unknown.
long PeakResidentKB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

int ActiveVoices(const CDRE& engine, int limit) {
    int active = 0;
    for (int v = 0; v < limit; ++v) active += engine.voiceChannel[v] != kFreeVoice;
    return active;
}

}  // namespace

// False after saying why when a file given is none this program can read.
bool InputsReadable(const Options& o) {
    for (const std::string* path : {&o.sample, &o.instrument, &o.bank, &o.soundfont, &o.midi}) {
        if (path->empty()) continue;
        if (const std::string why = tools::WhyNotAReadableFile(*path); !why.empty()) {
            tools::SayRefused("dorvu-render", *path, why);
            return false;
        }
    }
    return true;
}

int main(int argc, char** argv) {
    RaiseOpenFileLimit();
    Options o;
    if (!ParseOptions(argc, argv, o)) return Usage();
    if (!InputsReadable(o)) return 1;

    std::vector<MidiEvent> events;
    if (!o.midi.empty()) {
        std::ifstream midiFile(o.midi, std::ios::binary);
        const std::vector<std::uint8_t> midiBytes((std::istreambuf_iterator<char>(midiFile)),
                                                  std::istreambuf_iterator<char>());
        std::string error;
        if (!midiFile || !ParseMidiFile(midiBytes, events, error)) {
            std::fprintf(stderr, "dorvu-render: %s: %s\n", o.midi.c_str(),
                         error.empty() ? "cannot read" : error.c_str());
            return 1;
        }
    }

    std::optional<render::TemporaryFolder> imported;
    if (!o.soundfont.empty()) {
        render::TemporaryFolder::RemoveStaleFolders();
        imported.emplace();
        if (imported->Path().empty()) return 1;
        imported->RemoveOnSignals();
        const render::ImportResult result = render::ImportSoundFont(Absolute(o.soundfont), imported->Path());
        render::TemporaryFolder::StopHereIfInterrupted();
        if (result.firstBank.empty()) {
            std::fprintf(stderr, "dorvu-render: %s: the import made no bank\n", o.soundfont.c_str());
            return 1;
        }
        o.bank = result.firstBank;
        std::printf("import_seconds=%.3f ", result.seconds);
    }

    std::unique_ptr<CDRE> engine(new CDRE(nullptr));
    engine->SetSampleRate(static_cast<float>(o.rate));
    engine->Unload();
    engine->voiceLimit = static_cast<UInt32>(o.voices);
    engine->headroom = 4;  // room for 64 voices at full level

    const auto loadStart = std::chrono::steady_clock::now();
    try {
        FSSpec spec;
        const std::string& file = !o.sample.empty() ? o.sample : !o.instrument.empty() ? o.instrument : o.bank;
        if (!SpecFor(file, spec)) {
            std::fprintf(stderr, "dorvu-render: no such file\n");
            return 1;
        }
        bool loaded = false;
        if (!o.bank.empty()) {
            DRBank bank(spec, engine.get());
            loaded = bank.LoadBank(false, true, false, o.stream);
        } else {
            std::unique_ptr<DRInst> inst = o.sample.empty() ? std::make_unique<DRInst>(spec, engine.get())
                                                            : OneRowInstrument(engine.get(), spec, o.root, o.filter);
            loaded = inst->LoadInst(0, 1, true, 0, false, o.stream);
        }
        if (!loaded) {
            std::fprintf(stderr, "dorvu-render: %s could not be loaded\n", file.c_str());
            return 1;
        }
    } catch (const LException& e) {
        std::fprintf(stderr, "dorvu-render: %s\n", e.what());
        return 1;
    }
    // The engine keeps what it plays; the documents are gone.
    const double loadSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
    engine->ready = 1;

    // Every event goes in before the block that contains its frame; then two
    // seconds of tail let the releases ring out.
    const double lastSeconds = events.empty() ? 0 : events.back().seconds;
    const std::uint64_t totalFrames = events.empty() ? 0 : static_cast<std::uint64_t>((lastSeconds + 2.0) * o.rate);
    WaveOut wave;
    if (!o.out.empty() && !wave.Open(o.out, static_cast<int>(o.rate))) {
        std::fprintf(stderr, "dorvu-render: cannot write %s\n", o.out.c_str());
        return 1;
    }
    SInt32 out[kOutputPairs][2][kBlockFrames];
    std::size_t next = 0;
    std::uint64_t voiceFrames = 0;
    std::chrono::steady_clock::duration rendering{};
    for (std::uint64_t frame = 0; frame < totalFrames; frame += kBlockFrames) {
        const double blockEnd = static_cast<double>(frame + kBlockFrames) / o.rate;
        for (; next < events.size() && events[next].seconds < blockEnd; ++next) {
            DorvuMIDIPacket packet{};
            packet.status = events[next].status;
            packet.data1 = events[next].data1;
            packet.data2 = events[next].data2;
            engine->ProcessPacket(&packet);
        }
        const auto start = std::chrono::steady_clock::now();
        engine->CalcAudioBuffer(out, kBlockFrames);
        rendering += std::chrono::steady_clock::now() - start;
        voiceFrames += unsigned(kBlockFrames) * static_cast<unsigned>(ActiveVoices(*engine, o.voices));
        // The tool renders faster than real time: each stream is given what
        // the next block may read before it comes, as it is when played. The
        // wait is not part of the measured rendering time.
        if (o.stream && !engine->WaitForStreams(std::chrono::seconds(10))) {
            std::fprintf(stderr, "dorvu-render: the streamed frames did not arrive within ten seconds\n");
            return 1;
        }
        if (wave.IsOpen()) wave.Write(out[0], kBlockFrames);
    }
    ReportStreamOpenFailures(*engine);  // streamed files that went away while it played
    if (wave.IsOpen() && !wave.Close()) {
        std::fprintf(stderr, "dorvu-render: cannot write %s\n", o.out.c_str());
        return 1;
    }
    engine->Unload();

    const double seconds = std::chrono::duration<double>(rendering).count();
    std::printf("load_seconds=%.3f voice_frames=%llu render_seconds=%.6f ns_per_voice_frame=%.3f peak_rss_kb=%ld\n",
                loadSeconds, static_cast<unsigned long long>(voiceFrames), seconds,
                voiceFrames ? seconds * 1e9 / static_cast<double>(voiceFrames) : 0.0, PeakResidentKB());
    return 0;
}
