// au_test_host COMPONENT.so [--save FILE] [--restore FILE] [--frames N] [--rate R]
// Opens the first music device a component .so announces, sets every output
// bus to stereo at the rate, initialises, shows the parameters, optionally
// restores a saved state from an XML file, plays a note into a pull of all
// buses and prints each bus's peak, and optionally saves the state.
// Exit status 0 when every step succeeded.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AuHost.h"

namespace {

// Bytes are taken from the most significant down, and each byte is kept as a raw character,
// printable or not.
std::string FourCCText(OSType code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((code >> shift) & 0xFF);
    return text;
}

// On failure, prints the step name with its status to stderr, and returns whether the step
// succeeded.
bool Check(const char* step, OSStatus result) {
    if (result != noErr) std::fprintf(stderr, "%s failed: %d\n", step, static_cast<int>(result));
    return result == noErr;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit status 2 means the command line could not be used, and 1 means a step failed.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s COMPONENT.so [--save FILE] [--restore FILE] [--frames N] [--rate R]\n", argv[0]);
        return 2;
    }
    const char* savePath = nullptr;
    const char* restorePath = nullptr;
    UInt32 frames = 512;
    Float64 rate = 44100;
    // Options are read in name and value pairs after the path, and an unknown name is skipped with
    // its value. A trailing name with no value is ignored, and a repeated option overrides the
    // earlier one.
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--save") == 0) savePath = argv[i + 1];
        else if (std::strcmp(argv[i], "--restore") == 0) restorePath = argv[i + 1];
        else if (std::strcmp(argv[i], "--frames") == 0) frames = static_cast<UInt32>(std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--rate") == 0) rate = std::atof(argv[i + 1]);
    }
    // `atoi` gives 0 for non-numeric text, and "-1" casts to 4294967295, so both fall back to 512
    // frames.
    if (frames == 0 || frames > 4096) frames = 512;

    std::string error;
    auto library = testhost::AuComponentLibrary::Load(argv[1], error);
    if (!library) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Every announced component is printed before one is chosen.
    for (const auto& c : library->Components())
        std::printf("component '%s' '%s' '%s' \"%s\" version %08x entry %s\n", FourCCText(c.description.componentType).c_str(),
                    FourCCText(c.description.componentSubType).c_str(),
                    FourCCText(c.description.componentManufacturer).c_str(), c.name, static_cast<unsigned>(c.version),
                    c.entryName);
    // Only the type is given, so the first music device in announced order is used.
    const AudioComponentRegistration* device = library->Find(kAudioUnitType_MusicDevice);
    if (device == nullptr) {
        std::fprintf(stderr, "no music device announced\n");
        return 1;
    }
    OSStatus result = noErr;
    auto unit = testhost::AuInstance::Open(*device, result);
    if (!unit) {
        // `Check` prints the status that `Open` returned, and the program then exits with 1.
        Check("open", result);
        return 1;
    }
    std::printf("version %08x, %u output buses\n", static_cast<unsigned>(CallComponentVersion(unit->Unit())),
                unit->OutputBusCount());
    // Formats and the slice size are set before `Initialize`, and the short-circuit stops at the
    // first failing step.
    if (!Check("stream formats", unit->SetAllOutputFormats(rate, 2)) ||
        !Check("frames per slice", unit->SetMaxFramesPerSlice(frames)) || !Check("initialize", unit->Initialize()))
        return 1;

    // At most 64 parameter IDs are read: `size` goes in as the buffer's bytes and comes back as
    // the bytes written, and a failed query skips the listing.
    AudioUnitParameterID ids[64];
    UInt32 size = sizeof ids;
    if (AudioUnitGetProperty(unit->Unit(), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids, &size) == noErr) {
        for (UInt32 i = 0; i < size / sizeof ids[0]; ++i) {
            AudioUnitParameterInfo info{};
            AudioUnitParameterValue value = 0;
            // Both statuses are ignored, so a failed query prints the zero-initialised info and
            // value.
            unit->Get(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, ids[i], info);
            AudioUnitGetParameter(unit->Unit(), ids[i], kAudioUnitScope_Global, 0, &value);
            std::printf("parameter %u \"%s\" %g..%g default %g, now %g\n", ids[i], info.name, info.minValue,
                        info.maxValue, info.defaultValue, value);
        }
    }
    // The state is restored after initialising and before the note, so the render reflects the
    // restored state.
    if (restorePath && !Check("restore state", unit->RestoreStateFromFile(restorePath))) return 1;

    // Sends a note-on for note 60 at velocity 100 at sample offset 0, and the status of the send
    // is ignored.
    unit->SendMIDI(0x90, 60, 100, 0);
    testhost::BusSamples out;
    std::vector<double> peaks(unit->OutputBusCount(), 0.0);
    // Sixteen pulls of 512 frames render 8192 frames per bus, and each bus keeps its largest
    // absolute sample across all channels and blocks.
    for (int block = 0; block < 16; ++block) {
        if (!Check("render", unit->PullAllBuses(frames, out))) return 1;
        for (std::size_t bus = 0; bus < out.size(); ++bus)
            for (const auto& channel : out[bus])
                for (float v : channel) peaks[bus] = std::max(peaks[bus], std::fabs(static_cast<double>(v)));
    }
    for (std::size_t bus = 0; bus < peaks.size(); ++bus) std::printf("bus %zu peak %.4f\n", bus, peaks[bus]);
    // The state is saved after rendering, and the exit status is 0 only when the save also
    // succeeds.
    if (savePath && !Check("save state", unit->SaveStateToFile(savePath))) return 1;
    return 0;
}
