// vst-block-times: render-call times of the VST plug-in streaming a long
// sample, against a peer instance that holds the sample in memory, both
// called once per 512-frame period of a 44100 Hz host clock, in turns, while
// notes start and end throughout. The instance called first in a period
// alternates: the one called second finds the caches warm with the first
// one's code and tables, and a fixed order would give it that every time.
//
//   vst-block-times SAMPLE.wav [--plugin DorvuVST.so] [--seconds N] [--voices N]
//
// Prints per instance the median, p99 and worst call in microseconds, over
// all periods and over the periods where it went first and second, and the
// streamed instance's ratios to the resident one, overall and by order.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/render/WholeKeyboardRow.h"
#include "model/DRInst.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/MacMemory.h"
#include "platform/vst/VstAbi.h"
#include "plugins/common/SettingsChunk.h"

namespace {

constexpr int kFrames = 512;
constexpr double kRate = 44100.0;

VstIntPtr HostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    if (opcode == audioMasterVersion) return kVstVersion;
    if (opcode == audioMasterGetSampleRate) return VstIntPtr(kRate);
    if (opcode == audioMasterGetBlockSize) return kFrames;
    return 0;
}

// An instrument of one row playing `sample` over every key (root 60), saved beside it.
bool WriteInstrument(const std::string& sample, const std::string& path) {
    std::ofstream(path, std::ios::binary).put('\0');
    FSSpec spec{}, sampleSpec{};
    if (FSSpecFromPath(path, &spec) != noErr || FSSpecFromPath(sample, &sampleSpec) != noErr) return false;
    DRInst inst(nullptr);
    if (!inst.OpenFile(spec, fsRdWrPerm)) return false;
    SetWholeKeyboardRow(inst, sampleSpec, kResNumWAVE, 60);
    inst.DoSave();
    return true;
}

struct Instance {
    AEffect* effect = nullptr;
    std::vector<double> micros[2];  // calls made first in their period, and second
};

AEffect* Open(void* library, const std::string& instrument, UInt8 stream, int voices) {
    using Entry = AEffect* (*)(audioMasterCallback);
    auto entry = reinterpret_cast<Entry>(dlsym(library, "VSTPluginMain"));
    AEffect* effect = entry ? entry(HostCallback) : nullptr;
    if (!effect) return nullptr;
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, float(kRate));
    effect->dispatcher(effect, effSetBlockSize, 0, kFrames, nullptr, 0);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0);
    DorvuVSTProgram program;
    FSSpecFromPath(instrument, &program.fileSpec);
    program.streamFlag = stream;
    program.maxVoices = SInt16(voices);
    Handle chunk = WriteSettingsChunk(&program, 1, kVSTSettingsTexts);
    effect->dispatcher(effect, effSetChunk, 0, GetHandleSize(chunk), *chunk, 0);
    DisposeHandle(chunk);
    return effect;
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

struct Figures {
    double median, p99, worst;
};

Figures FiguresOf(const std::vector<double>& micros) {
    return {Percentile(micros, 0.5), Percentile(micros, 0.99), *std::max_element(micros.begin(), micros.end())};
}

std::vector<double> Joined(const Instance& in) {
    std::vector<double> all = in.micros[0];
    all.insert(all.end(), in.micros[1].begin(), in.micros[1].end());
    return all;
}

// One line per instance, then the streamed one's ratios; `order` names the periods taken.
void PrintFigures(const char* order, const Figures (&f)[2]) {
    const char* names[2] = {"resident", "streamed"};
    for (int s = 0; s < 2; ++s)
        std::printf("%s %s_median_us=%.1f %s_p99_us=%.1f %s_worst_us=%.1f\n", order, names[s], f[s].median, names[s],
                    f[s].p99, names[s], f[s].worst);
    std::printf("%s streamed_over_resident_median=%.2f streamed_over_resident_p99=%.2f streamed_over_resident_worst=%.2f\n",
                order, f[1].median / f[0].median, f[1].p99 / f[0].p99, f[1].worst / f[0].worst);
}

}  // namespace

int main(int argc, char** argv) {
    std::string sample, plugin = DORVU_VST_BUILT;
    double seconds = 20;
    int voices = 32;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--plugin" && i + 1 < argc) plugin = argv[++i];
        else if (arg == "--seconds" && i + 1 < argc) seconds = std::stod(argv[++i]);
        else if (arg == "--voices" && i + 1 < argc) voices = std::stoi(argv[++i]);
        else sample = arg;
    }
    if (sample.empty()) {
        std::fprintf(stderr, "usage: vst-block-times SAMPLE.wav [--plugin DorvuVST.so] [--seconds N] [--voices N]\n");
        return 2;
    }
    sample = std::filesystem::absolute(sample);
    const std::string instrument = std::filesystem::temp_directory_path() / ("vst-block-times-" + std::to_string(getpid()) + ".drin");
    if (!WriteInstrument(sample, instrument)) {
        std::fprintf(stderr, "vst-block-times: cannot write the instrument\n");
        return 1;
    }
    void* library = dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "vst-block-times: %s\n", dlerror());
        return 1;
    }
    Instance instances[2];  // resident, streamed
    for (int s = 0; s < 2; ++s) instances[s].effect = Open(library, instrument, UInt8(s), voices);
    if (!instances[0].effect || !instances[1].effect) return 1;

    std::vector<std::vector<float>> out(8, std::vector<float>(kFrames));
    float* outputs[8];
    for (int o = 0; o < 8; ++o) outputs[o] = out[std::size_t(o)].data();
    const int blocks = std::max(2, int(seconds * kRate / kFrames));  // each instance first at least once
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b) {
        std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(b * kFrames / kRate)));
        // A note every eighth of a second on keys 48 to 83, note i held 16 to
        // 32 eighths; two instances in turn, as two tracks of a song.
        constexpr int kHeld[3] = {16, 24, 32};
        const int period = int(kRate / kFrames / 8);
        VstMidiEvent midi[4]{};
        std::vector<char> listBytes(sizeof(VstEvents) + 4 * sizeof(VstEvent*));
        auto* list = reinterpret_cast<VstEvents*>(listBytes.data());
        if (b % period == 0) {
            const int i = b / period;
            auto add = [&](char status, int note) {
                VstMidiEvent& e = midi[list->numEvents];
                e.type = kVstMidiType;
                e.byteSize = sizeof e;
                e.midiData[0] = status;
                e.midiData[1] = char(48 + note * 7 % 36);
                e.midiData[2] = status == char(0x90) ? 100 : 0;
                EventPointers(list)[list->numEvents++] = reinterpret_cast<VstEvent*>(&e);
            };
            if (b < blocks - 40 * period) add(char(0x90), i);
            for (int k = std::max(0, i - 32); k < i; ++k)
                if (k + kHeld[k % 3] == i) add(char(0x80), k);
        }
        // Even periods the resident instance first, odd ones the streamed.
        for (int turn = 0; turn < 2; ++turn) {
            Instance& in = instances[(b + turn) % 2];
            const auto t0 = std::chrono::steady_clock::now();
            if (list->numEvents) in.effect->dispatcher(in.effect, effProcessEvents, 0, 0, list, 0);
            in.effect->processReplacing(in.effect, nullptr, outputs, kFrames);
            in.micros[turn].push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    const Figures all[2] = {FiguresOf(Joined(instances[0])), FiguresOf(Joined(instances[1]))};
    const Figures first[2] = {FiguresOf(instances[0].micros[0]), FiguresOf(instances[1].micros[0])};
    const Figures second[2] = {FiguresOf(instances[0].micros[1]), FiguresOf(instances[1].micros[1])};
    PrintFigures("all_periods", all);
    PrintFigures("called_first", first);
    PrintFigures("called_second", second);
    for (Instance& in : instances) in.effect->dispatcher(in.effect, effClose, 0, 0, nullptr, 0);
    std::filesystem::remove(instrument);
    return 0;
}
