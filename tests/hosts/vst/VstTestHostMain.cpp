// vst_test_host PLUGIN.so [frames]
// Runs the standard calling order on a VST plug-in and prints what it did:
// open, sample rate, block size, resume, a note through events and
// processReplacing, chunks, programs, close. Exit status 0 when the plug-in
// loaded, rendered and closed; 1 otherwise.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "VstHost.h"

// With no plug-in path it prints usage and exits with 2, a status kept apart from a failed run's
// 1.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PLUGIN.so [frames]\n", argv[0]);
        return 2;
    }
    // atoi gives 0 for text that is not a number, and anything outside 1..65536 falls back to 512.
    // For example, "abc" and "100000" both run with 512 frames.
    int frames = argc > 2 ? std::atoi(argv[2]) : 512;
    if (frames <= 0 || frames > 65536) frames = 512;
    std::string error;
    auto plugin = testhost::VstPlugin::Load(argv[1], error);
    if (!plugin) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    AEffect* e = plugin->Effect();
    // The unique id prints as eight hex digits, and the flags as hex.
    std::printf("effect: id %08x version %d, %d programs, %d parameters, %d in, %d out, flags 0x%x\n",
                static_cast<unsigned>(e->uniqueID), e->version, e->numPrograms, e->numParams, e->numInputs,
                e->numOutputs, static_cast<unsigned>(e->flags));
    plugin->Open();
    plugin->SetSampleRate(44100.0f);
    plugin->SetBlockSize(frames);
    plugin->Resume();
    std::printf("name \"%s\", vendor \"%s\", product \"%s\"\n", plugin->EffectName().c_str(),
                plugin->VendorString().c_str(), plugin->ProductString().c_str());
    for (int i = 0; i < e->numOutputs; ++i)
        if (auto pin = plugin->OutputProperties(i)) std::printf("output %d: \"%s\" flags %d\n", i, pin->label, pin->flags);
    for (const char* what : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo"})
        std::printf("canDo %s: %ld\n", what, static_cast<long>(plugin->CanDo(what)));

    std::vector<std::vector<float>> out;
    // One note-on at frame 0, then eight blocks, with the peak taken over every sample of every
    // channel.
    plugin->SendEvents({{0, 0x90, 60, 100}});
    double peak = 0;
    for (int block = 0; block < 8; ++block) {
        plugin->ProcessReplacing(out, frames);
        for (auto& channel : out)
            for (float v : channel) peak = std::max(peak, std::fabs(static_cast<double>(v)));
    }
    std::printf("note 60 rendered, peak %.4f\n", peak);
    std::printf("chunk: %zu bytes\n", plugin->GetChunk().size());
    // At most the first four programs are listed, and only those whose names the plug-in gives.
    for (int p = 0; p < e->numPrograms && p < 4; ++p)
        if (auto name = plugin->ProgramNameIndexed(p)) std::printf("program %d: \"%s\"\n", p, name->c_str());
    plugin->Suspend();
    plugin->Close();
    // The log is printed after Close, so it holds every call the plug-in made, including those
    // during loading.
    for (const auto& call : plugin->Calls())
        std::printf("asked host: opcode %d index %d%s%s\n", call.opcode, call.index, call.text.empty() ? "" : " ",
                    call.text.c_str());
    // A plug-in that loads and closes but renders only silence still exits with 1.
    return peak > 0 ? 0 : 1;
}
