// load_bench: Dorvu against FluidSynth on the same SoundFonts, as a DAW user
// meets them. Every measurement runs in a fresh process of its own, Dorvu's
// and the peer's alternately; each prints its own figures, and this program
// prints the minimum and median of each side and the ratio of the medians.
//
//   load_bench [--runs N] [--fluidr3 FILE.sf2] [--timgm FILE.sf2]
//              [--vst DorvuVST.so] [--peer-vst PEER.so] [--work FOLDER]
//
// What it measures:
//   import          dorvu-import of each SoundFont (wall time), against
//                   FluidSynth's load of the same file
//   bank load       dorvu-render --bank of the imported FluidR3 bank: load
//                   time and peak resident memory, against a FluidSynth
//                   synth loading FluidR3_GM.sf2
//   four instances  four Dorvu VST instances with that bank in one process
//                   (resident memory after the fourth over after the
//                   first), against four FluidSynth synths
//   empty instance  a Dorvu VST instance made and destroyed (no file),
//                   against the peer VST; the address space of an idle one
//
// The children: load_bench --child KIND ARGS... (see RunChild).
#include <dlfcn.h>
#include <fluidsynth.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/carbon/Files.h"
#include "platform/carbon/MacMemory.h"
#include "platform/vst/VstAbi.h"
#include "plugins/common/DorvuVSTProgram.h"
#include "plugins/common/SettingsChunk.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using Figures = std::map<std::string, double>;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A field of /proc/self/status in kB (VmHWM, VmRSS, VmSize), 0 when unknown.
long StatusKB(const char* field) {
    // The field name must be followed directly by a colon, so a longer field that starts with the
    // same letters does not match. atol skips the spaces after the colon and stops at " kB".
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::atol(line.c_str() + length + 1);
    return 0;
}

// "key=value key=value ..." into figures (values that are numbers).
Figures ParseFigures(const std::string& text) {
    Figures figures;
    std::size_t at = 0;
    while (at < text.size()) {
        // find gives npos when no space remains, and min clamps that to the text's end. at then
        // moves past the end and the loop stops.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        const std::size_t equals = word.find('=');
        if (equals != std::string::npos) {
            char* stop = nullptr;
            const double value = std::strtod(word.c_str() + equals + 1, &stop);
            // A word is kept only when everything after '=' parses as a number, so "name=abc" is
            // dropped. A repeated key keeps its last value.
            if (stop && *stop == 0) figures[word.substr(0, equals)] = value;
        }
        at = end + 1;
    }
    return figures;
}

// Single quotes make the shell pass paths with spaces as one word.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Runs a command and gives the figures of its last output line; empty when it failed.
Figures RunForFigures(const std::string& command) {
    std::FILE* out = ::popen(command.c_str(), "r");
    if (!out) return {};
    std::string last;
    char line[8192];
    while (std::fgets(line, sizeof line, out)) last = line;
    // Any nonzero status from pclose, including a child's nonzero exit, empties the result, so
    // Series::Add records nothing for that run.
    if (::pclose(out) != 0) {
        std::fprintf(stderr, "load_bench: failed: %s\n", command.c_str());
        return {};
    }
    if (!last.empty() && last.back() == '\n') last.pop_back();
    return ParseFigures(last);
}

std::string Self() { return fs::read_symlink("/proc/self/exe").string(); }
// Sibling tools are found relative to this executable's folder, not the working directory.
std::string Beside(const std::string& name) { return (fs::path(Self()).parent_path() / name).string(); }

// --- The children ---

// FluidSynth with its default settings and no audio driver.
struct Fluid {
    // The settings are made once and shared by every synth Load adds. The destructor deletes the
    // synths before the settings.
    fluid_settings_t* settings = new_fluid_settings();
    std::vector<fluid_synth_t*> synths;
    ~Fluid() {
        for (fluid_synth_t* s : synths) delete_fluid_synth(s);
        delete_fluid_settings(settings);
    }
    bool Load(const std::string& font) {
        synths.push_back(new_fluid_synth(settings));
        // Fails when either the synth or the SoundFont load fails. The synth stays in the list
        // either way, so the destructor still frees it.
        return synths.back() && fluid_synth_sfload(synths.back(), font.c_str(), 1) != FLUID_FAILED;
    }
};

int FluidLoad(const std::string& font) {
    // Timing starts before the settings are made, so load_seconds covers settings, synth and
    // SoundFont. VmHWM is the peak resident set of this child process alone.
    const auto start = Clock::now();
    Fluid fluid;
    if (!fluid.Load(font)) return 1;
    std::printf("load_seconds=%.4f peak_rss_kb=%ld\n", Seconds(start), StatusKB("VmHWM"));
    return 0;
}

int FluidSynths(const std::string& font, int count) {
    Fluid fluid;
    long first = 0;
    for (int i = 0; i < count; ++i) {
        if (!fluid.Load(font)) return 1;
        // Resident memory after the first synth is the baseline the parent divides by.
        if (i == 0) first = StatusKB("VmRSS");
    }
    std::printf("rss_one_kb=%ld rss_all_kb=%ld\n", first, StatusKB("VmRSS"));
    return 0;
}

// A VST 2.4 host as small as the measurements allow.
class VstModule {
public:
    explicit VstModule(const std::string& path) {
        mLibrary = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        // Older plug-ins export the same entry as "main".
        for (const char* entry : {"VSTPluginMain", "main"})
            if (mLibrary && !mMain) mMain = reinterpret_cast<Main>(::dlsym(mLibrary, entry));
        if (!mMain) std::fprintf(stderr, "load_bench: %s: %s\n", path.c_str(), ::dlerror());
    }
    ~VstModule() {
        if (mLibrary) ::dlclose(mLibrary);
    }
    bool Usable() const { return mMain != nullptr; }
    AEffect* Create() const {
        // Every instance gets effOpen as soon as the entry point returns it, and Destroy pairs
        // that with effClose.
        AEffect* effect = mMain(&Answer);
        if (effect) Dispatch(effect, effOpen);
        return effect;
    }
    static VstIntPtr Dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                              void* ptr = nullptr, float opt = 0) {
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }
    static void Destroy(AEffect* effect) { Dispatch(effect, effClose); }

private:
    using Main = AEffect* (*)(audioMasterCallback);
    static VstIntPtr Answer(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
        // The host callback answers only the version query and returns 0 for every other opcode.
        return opcode == audioMasterVersion ? kVstVersion : 0;
    }
    void* mLibrary = nullptr;
    Main mMain = nullptr;
};

// The settings chunk whose program 0 plays file.
std::vector<UInt8> ChunkFor(const std::string& file) {
    DorvuVSTProgram program;
    // Program 0 points at the file's absolute path, and only that one program goes into the chunk.
    FSSpecFromPath(fs::absolute(file).string(), &program.fileSpec);
    Handle h = WriteSettingsChunk(&program, 1, kVSTSettingsTexts);
    if (!h) return {};
    // The handle's bytes are copied so that the handle can be disposed before returning. An empty
    // vector means no chunk could be made.
    std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
    DisposeHandle(h);
    return bytes;
}

// Plays program 1 of bank 1 at key 60 for a few blocks: true when it sounds.
bool Sounds(AEffect* effect) {
    // On channel 1 these are a bank select of 0, a program change to 0, and then a note-on at key
    // 60 with velocity 100.
    const unsigned char messages[][3] = {{0xB0, 0, 0}, {0xC0, 0, 0}, {0x90, 60, 100}};
    std::vector<VstMidiEvent> events(3);
    // VstEvents ends in an array of event pointers, so the list is built in raw storage with room
    // for three. events must outlive the dispatch because the list points into it.
    std::vector<unsigned char> storage(sizeof(VstEvents) + 3 * sizeof(VstEvent*));
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    list->numEvents = 3;
    for (int i = 0; i < 3; ++i) {
        events[i] = VstMidiEvent{};
        events[i].type = kVstMidiType;
        events[i].byteSize = sizeof(VstMidiEvent);
        std::memcpy(events[i].midiData, messages[i], 3);
        EventPointers(list)[i] = reinterpret_cast<VstEvent*>(&events[i]);
    }
    VstModule::Dispatch(effect, effProcessEvents, 0, 0, list);
    // There is one 512-frame buffer per output. Eight blocks give the note 4096 frames to sound,
    // and any nonzero sample in any channel counts.
    std::vector<std::vector<float>> out(std::size_t(effect->numOutputs), std::vector<float>(512));
    std::vector<float*> outputs;
    for (auto& channel : out) outputs.push_back(channel.data());
    float peak = 0;
    for (int block = 0; block < 8; ++block) {
        effect->processReplacing(effect, nullptr, outputs.data(), 512);
        for (auto& channel : out)
            for (float v : channel) peak = std::max(peak, std::abs(v));
    }
    return peak > 0;
}

int VstInstances(const std::string& plugin, const std::string& bank, int count) {
    VstModule module(plugin);
    if (!module.Usable()) return 1;
    std::vector<UInt8> chunk = ChunkFor(bank);
    std::vector<AEffect*> effects;
    long first = 0;
    double firstLoad = 0;
    for (int i = 0; i < count; ++i) {
        AEffect* effect = module.Create();
        if (!effect) return 1;
        effects.push_back(effect);
        // Each instance is set up as a host does before it takes a chunk: sample rate, block size,
        // then mains on.
        VstModule::Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
        VstModule::Dispatch(effect, effSetBlockSize, 0, 512);
        VstModule::Dispatch(effect, effMainsChanged, 0, 1);
        // Only the chunk load is timed, and only for the first instance.
        const auto start = Clock::now();
        // A result of 0 or less ends the child with exit 1, which empties its figures in the
        // parent.
        if (VstModule::Dispatch(effect, effSetChunk, 0, VstIntPtr(chunk.size()), chunk.data()) <= 0) return 1;
        if (i == 0) firstLoad = Seconds(start);
        if (!Sounds(effect)) {
            std::fprintf(stderr, "load_bench: instance %d is silent\n", i + 1);
            return 1;
        }
        // The baseline is taken after the first instance has sounded, so it includes whatever
        // playing that note loaded.
        if (i == 0) first = StatusKB("VmRSS");
    }
    std::printf("load_seconds=%.4f rss_one_kb=%ld rss_all_kb=%ld\n", firstLoad, first, StatusKB("VmRSS"));
    // The instances are closed only after the figures are printed.
    for (AEffect* effect : effects) VstModule::Destroy(effect);
    return 0;
}

int VstCycle(const std::string& plugin, int cycles) {
    // VmSize measures address space, not residence, so reserved but untouched memory counts too.
    const long beforeModule = StatusKB("VmSize");
    VstModule module(plugin);
    if (!module.Usable()) return 1;
    // An idle instance first, in a process that has made none before: made,
    // set up as hosts do, holding nothing.
    const long beforeInstance = StatusKB("VmSize");
    AEffect* idle = module.Create();
    if (!idle) return 1;
    VstModule::Dispatch(idle, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    VstModule::Dispatch(idle, effSetBlockSize, 0, 512);
    VstModule::Dispatch(idle, effMainsChanged, 0, 1);
    // This is read after set-up, so idle_vmsize_kb is one instance's address space with mains on.
    // module_and_idle_vmsize_kb adds the module's mapping.
    const long withInstance = StatusKB("VmSize");
    VstModule::Destroy(idle);
    std::vector<double> times;
    for (int i = 0; i < cycles; ++i) {
        // Each cycle times creation with effOpen plus destruction with effClose, in milliseconds.
        const auto start = Clock::now();
        AEffect* effect = module.Create();
        if (!effect) return 1;
        VstModule::Destroy(effect);
        times.push_back(Seconds(start) * 1000.0);
    }
    std::sort(times.begin(), times.end());
    // For an even count the median is the upper middle value, element 25 of 50.
    std::printf("cycle_min_ms=%.4f cycle_median_ms=%.4f idle_vmsize_kb=%ld module_and_idle_vmsize_kb=%ld\n",
                times.front(), times[times.size() / 2], withInstance - beforeInstance, withInstance - beforeModule);
    return 0;
}

int RunChild(int argc, char** argv) {
    // main calls this only when argv[1] is --child and argc is at least 3, so argv[2] exists. Each
    // kind then checks its exact argument count.
    const std::string kind = argv[2];
    if (kind == "fluid-load" && argc == 4) return FluidLoad(argv[3]);
    if (kind == "fluid-synths" && argc == 5) return FluidSynths(argv[3], std::atoi(argv[4]));
    if (kind == "vst-instances" && argc == 6) return VstInstances(argv[3], argv[4], std::atoi(argv[5]));
    if (kind == "vst-cycle" && argc == 5) return VstCycle(argv[3], std::atoi(argv[4]));
    std::fprintf(stderr, "load_bench: unknown child %s\n", kind.c_str());
    return 2;
}

// --- The comparison ---

struct Series {
    std::vector<double> values;
    // A missing key adds nothing, so a failed run shortens the series instead of adding a zero.
    void Add(const Figures& f, const char* key) {
        const auto found = f.find(key);
        if (found != f.end()) values.push_back(found->second);
    }
    double Min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double Median() const {
        if (values.empty()) return 0;
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        // An even count averages the two middle values: {1,2,3,4} gives 2.5.
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
};

// The ratio is Dorvu's median over the peer's, so below 1 is lower for Dorvu. It prints 0 when the
// peer's median is not positive.
void Report(const char* what, const Series& dorvu, const char* peer, const Series& other, const char* aim) {
    std::printf("%-28s dorvu min=%-10.4g median=%-10.4g  %s min=%-10.4g median=%-10.4g  ratio=%.3f  (aim: %s)\n",
                what, dorvu.Min(), dorvu.Median(), peer, other.Min(), other.Median(),
                other.Median() > 0 ? dorvu.Median() / other.Median() : 0.0, aim);
}

struct Options {
    int runs = 5;
    std::string fluidr3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    std::string timgm = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    // vst has no default here, because main sets it beside this executable.
    std::string vst, peerVst = "/usr/lib/vst/Kars-vst.so", work;
};

// A fresh folder inside work for one import.
std::string FreshFolder(const std::string& work, const std::string& name) {
    const fs::path folder = fs::path(work) / name;
    std::error_code ec;
    // Any earlier import is removed first, ignoring errors, so every run imports into an empty
    // folder of the same name.
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    return folder.string();
}

int Compare(const Options& o) {
    // All four files must exist before any process is started.
    for (const std::string& file : {o.fluidr3, o.timgm, o.vst, o.peerVst}) {
        if (!fs::exists(file)) {
            std::fprintf(stderr, "load_bench: %s is missing (the SoundFonts come with the packages "
                                 "fluid-soundfont-gm and timgm6mb-soundfont)\n", file.c_str());
            return 1;
        }
    }
    // This program runs itself with --child, so each FluidSynth and VST measurement gets a process
    // of its own.
    const std::string self = Quoted(Self()), importer = Quoted(Beside("../tools/dorvu-import")),
                      render = Quoted(Beside("../tools/dorvu-render"));
    std::printf("runs=%d, each measurement a process of its own, Dorvu and the peer alternately\n", o.runs);

    // Imports, against FluidSynth loading the same file.
    std::string bank;
    // Each tuple gives the name, the SoundFont, and the aim printed beside the result. FluidR3
    // comes second, so its last import is the one left in place for the bank.
    for (const auto& [name, font, aim] : {std::tuple{"TimGM6mb", o.timgm, "<= 3 s"},
                                          std::tuple{"FluidR3", o.fluidr3, "<= 15 s"}}) {
        Series dorvu, fluid;
        for (int r = 0; r < o.runs; ++r) {
            const std::string folder = FreshFolder(o.work, std::string("import-") + name);
            dorvu.Add(RunForFigures(importer + " " + Quoted(font) + " " + Quoted(folder)), "import_seconds");
            fluid.Add(RunForFigures(self + " --child fluid-load " + Quoted(font)), "load_seconds");
        }
        Report((std::string(name) + " import s").c_str(), dorvu, "fluidsynth load", fluid, aim);
    }
    // The bank is taken from the folder of the last FluidR3 import, under the name FluidR3_GM
    // Bank.
    bank = (fs::path(o.work) / "import-FluidR3" / "FluidR3_GM Bank").string();

    Series loadD, loadF, rssD, rssF, fourD, fourF, cycleD, cycleP, idle, idleModule;
    for (int r = 0; r < o.runs; ++r) {
        // The render gets only the bank, with no MIDI. Its last output line must carry
        // load_seconds and peak_rss_kb.
        const Figures d = RunForFigures(render + " --bank " + Quoted(bank) + " --rate 44100 --voices 64");
        loadD.Add(d, "load_seconds");
        rssD.Add(d, "peak_rss_kb");
        const Figures f = RunForFigures(self + " --child fluid-load " + Quoted(o.fluidr3));
        loadF.Add(f, "load_seconds");
        rssF.Add(f, "peak_rss_kb");
    }
    Report("FluidR3 bank load s", loadD, "fluidsynth", loadF, "ratio <= 1.0");
    Report("FluidR3 peak RSS kB", rssD, "fluidsynth", rssF, "ratio <= 1.3");

    for (int r = 0; r < o.runs; ++r) {
        const Figures d = RunForFigures(self + " --child vst-instances " + Quoted(o.vst) + " " + Quoted(bank) + " 4");
        // Stores resident memory after four instances divided by resident memory after one. A run
        // without a positive baseline is skipped.
        if (d.count("rss_one_kb") && d.at("rss_one_kb") > 0) fourD.values.push_back(d.at("rss_all_kb") / d.at("rss_one_kb"));
        const Figures f = RunForFigures(self + " --child fluid-synths " + Quoted(o.fluidr3) + " 4");
        if (f.count("rss_one_kb") && f.at("rss_one_kb") > 0) fourF.values.push_back(f.at("rss_all_kb") / f.at("rss_one_kb"));
    }
    Report("4 instances / 1, RSS", fourD, "fluidsynth", fourF, "dorvu's own <= 1.2");

    for (int r = 0; r < o.runs; ++r) {
        // Each child runs 50 cycles and only its median is collected, so the report gives the min
        // and median of those medians.
        const Figures d = RunForFigures(self + " --child vst-cycle " + Quoted(o.vst) + " 50");
        cycleD.Add(d, "cycle_median_ms");
        idle.Add(d, "idle_vmsize_kb");
        idleModule.Add(d, "module_and_idle_vmsize_kb");
        cycleP.Add(RunForFigures(self + " --child vst-cycle " + Quoted(o.peerVst) + " 50"), "cycle_median_ms");
    }
    Report("empty VST make+destroy ms", cycleD, "peer vst", cycleP, "dorvu's own <= 5 ms");
    // The idle figures are printed on their own because the peer's run does not supply them here.
    std::printf("%-28s instance min=%.0f median=%.0f kB; with the module min=%.0f median=%.0f kB  (aim: <= 1 GB)\n",
                "idle VST VmSize", idle.Min(), idle.Median(), idleModule.Min(), idleModule.Median());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Child mode is chosen before any option parsing, so the child's arguments never reach it.
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return RunChild(argc, argv);
    Options o;
    o.vst = Beside("../plugins/vst/DorvuVST.so");
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option takes a value, so a trailing option with no value is rejected before its
        // name is even checked.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "load_bench: %s wants a value\n", arg.c_str());
            return 2;
        }
        const std::string value = argv[++i];
        // A --runs value below 1, or one that is not a number, becomes 1.
        if (arg == "--runs") o.runs = std::max(1, std::atoi(value.c_str()));
        else if (arg == "--fluidr3") o.fluidr3 = value;
        else if (arg == "--timgm") o.timgm = value;
        else if (arg == "--vst") o.vst = value;
        else if (arg == "--peer-vst") o.peerVst = value;
        else if (arg == "--work") o.work = value;
        else {
            std::fprintf(stderr,
                         "usage: load_bench [--runs N] [--fluidr3 FILE.sf2] [--timgm FILE.sf2] [--vst DorvuVST.so]"
                         " [--peer-vst PEER.so] [--work FOLDER]\n");
            return 2;
        }
    }
    // A folder of its own unless one is given (which is kept, imports and all).
    const bool ownFolder = o.work.empty();
    // The pid in the name keeps concurrent runs apart.
    if (ownFolder) o.work = (fs::temp_directory_path() / ("dorvu-load-bench-" + std::to_string(::getpid()))).string();
    fs::create_directories(o.work);
    const int result = Compare(o);
    std::error_code ec;
    // Only a folder this program made is removed. A --work folder keeps its imports.
    if (ownFolder) fs::remove_all(o.work, ec);
    return result;
}
