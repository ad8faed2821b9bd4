// render_vs_fluidsynth: the whole dorvu-render process, holding the sample
// in memory and in stream mode (--stream), against FluidSynth's fast render
// of the same notes; the three take turns, each run starting with the next one.
//
//   render_vs_fluidsynth [--runs N] [--seconds S] [--keep DIR]
//
// Equal work: one looped 16-bit mono sample (a WAV file for Dorvu, the same
// frames and loop in a SoundFont for FluidSynth), 64 keys struck once and
// held S seconds (default 30), 44100 Hz, 64 voices, linear interpolation,
// FluidSynth's reverb and chorus off. Both write their output to a file.
// Prints each player's process time (user + system) and wall time, min and
// median over the runs, and ratio = FluidSynth's time / Dorvu's time, for
// Dorvu resident and streaming.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchFiles.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFirstKey = 30, kKeys = 64;

struct Timing {
    double cpu, wall;
};

// Runs a program (its output to `log`) and measures it; false when it fails.
bool Measure(const std::vector<std::string>& args, const std::string& log, Timing& t) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        if (!std::freopen(log.c_str(), "w", stdout) || !std::freopen(log.c_str(), "a", stderr)) _exit(126);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    t.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Min(std::vector<double> v) {
    return *std::min_element(v.begin(), v.end());
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string Here(const char* argv0) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) return std::filesystem::path(std::string(self, size_t(n))).parent_path();
    return std::filesystem::path(argv0).parent_path();
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    double seconds = 30;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--seconds" && i + 1 < argc) seconds = std::max(1.0, std::atof(argv[++i]));
        else if (arg == "--keep" && i + 1 < argc) keep = argv[++i];
        else {
            std::fprintf(stderr, "usage: render_vs_fluidsynth [--runs N] [--seconds S] [--keep DIR]\n");
            return 2;
        }
    }
    const std::string dorvuRender = Here(argv[0]) + "/../tools/dorvu-render";
    if (access(dorvuRender.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "render_vs_fluidsynth: %s is not built\n", dorvuRender.c_str());
        return 1;
    }
    std::string dir = keep;
    if (dir.empty()) {
        char folder[] = "/tmp/render-vs-fluidsynth-XXXXXX";
        if (!mkdtemp(folder)) {
            std::perror("render_vs_fluidsynth: mkdtemp");
            return 1;
        }
        dir = folder;
    } else {
        std::filesystem::create_directories(dir);
    }
    const LoopedSample sample = MakeLoopedSample(kRate);
    const std::string wave = dir + "/sample.wav", font = dir + "/sample.sf2", midi = dir + "/keys.mid";
    const std::string settings = dir + "/fluidsynth.cfg";
    if (!WriteWave(wave, sample) || !WriteSoundFont(font, sample) ||
        !WriteHeldKeys(midi, kFirstKey, kKeys, 0.0, seconds)) {
        std::fprintf(stderr, "render_vs_fluidsynth: cannot write the files in %s\n", dir.c_str());
        return 1;
    }
    if (FILE* f = std::fopen(settings.c_str(), "w")) {
        std::fputs("interp 1\n", f);  // linear, as Dorvu interpolates
        std::fclose(f);
    }

    const std::vector<std::string> dorvu = {dorvuRender, "--sample", wave, "--root", std::to_string(sample.rootKey),
                                            "--midi", midi, "--rate", std::to_string(kRate), "--voices",
                                            std::to_string(kKeys), "--out", dir + "/dorvu.wav"};
    const std::vector<std::string> fluid = {"fluidsynth", "-q", "-n", "-i", "-R", "0", "-C", "0", "-r",
                                            std::to_string(kRate), "-o", "synth.polyphony=" + std::to_string(kKeys),
                                            "-o", "synth.cpu-cores=1", "-f", settings, "-F", dir + "/fluidsynth.wav",
                                            font, midi};
    std::vector<std::string> streaming = dorvu;
    streaming.push_back("--stream");
    struct Player {
        const char* name;
        std::vector<std::string> args;
        std::vector<double> cpu, wall;
    } players[] = {{"dorvu", dorvu, {}, {}}, {"dorvu_stream", streaming, {}, {}}, {"fluidsynth", fluid, {}, {}}};
    constexpr int kPlayers = 3;
    for (int r = 0; r < runs; ++r) {
        for (int turn = 0; turn < kPlayers; ++turn) {
            Player& p = players[(r + turn) % kPlayers];
            const std::string log = dir + "/" + p.name + ".log";
            Timing t{};
            if (!Measure(p.args, log, t)) {
                std::fprintf(stderr, "render_vs_fluidsynth: %s failed or is missing (see %s)\n", p.name, log.c_str());
                return 1;
            }
            p.cpu.push_back(t.cpu), p.wall.push_back(t.wall);
        }
    }
    std::printf("notes=%d held_seconds=%.0f runs=%d\n", kKeys, seconds, runs);
    for (const Player& p : players)
        std::printf("%s_cpu_seconds min=%.3f median=%.3f  wall min=%.3f median=%.3f\n", p.name, Min(p.cpu),
                    Median(p.cpu), Min(p.wall), Median(p.wall));
    const Player& fluidsynth = players[2];
    for (int d = 0; d < 2; ++d) {
        const Player& p = players[d];
        std::printf("ratio%s_cpu min=%.2f median=%.2f  ratio%s_wall min=%.2f median=%.2f\n", d ? "_stream" : "",
                    Min(fluidsynth.cpu) / Min(p.cpu), Median(fluidsynth.cpu) / Median(p.cpu), d ? "_stream" : "",
                    Min(fluidsynth.wall) / Min(p.wall), Median(fluidsynth.wall) / Median(p.wall));
    }
    if (keep.empty()) std::filesystem::remove_all(dir);
    return 0;
}
