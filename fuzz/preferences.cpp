// LIBS: dorvu_app dorvu_host_headless
// The preferences reader on any settings: the input is a list of (setting,
// length, bytes), each becoming the 'PRFN' resource of that setting in a
// preferences file. Whatever the file holds, reading and validating give a
// record whose checked values are in their ranges.
#include <cstdlib>
#include <map>

#include "SampleFileFuzz.h"
#include "app/CDorvuPrefs.h"
#include "platform/carbon/Resources.h"

namespace {

const ResID kIDs[] = {1001, 1002, 1004, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015,
                      1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1025, 1026, 1027, 1028, 1029, 1030};

void Check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const UInt8* data, std::size_t size) {
    std::map<ResID, std::vector<UInt8>> settings;
    std::size_t at = 0;
    while (size - at >= 2) {
        const ResID id = kIDs[data[at] % (sizeof kIDs / sizeof kIDs[0])];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        settings.emplace(id, std::vector<UInt8>(data + at + 2, data + at + 2 + length));
        at += 2 + length;
    }
    const FSSpec spec = fuzzfiles::WriteFile("Dorvu Preferences", nullptr, 0);
    ForkContents contents;
    for (auto& [id, bytes] : settings) {
        ForkResource resource;
        resource.type = CDorvuPrefs::GetResType();
        resource.id = id;
        resource.data = std::move(bytes);
        contents.resources.push_back(std::move(resource));
    }
    fuzzfiles::WriteResources("Dorvu Preferences", contents);

    const SInt16 refNum = FSpOpenResFile(&spec, fsRdPerm);
    PrefsRecord prefs{};
    CDorvuPrefs::SetDefaults(&prefs);
    if (refNum != -1) {
        CDorvuPrefs::ReadPrefs(&prefs, refNum);
        CloseResFile(refNum);
    }
    CDorvuPrefs::Validate(&prefs);
    Check(prefs.polyphony >= 1 && prefs.polyphony <= 64);
    Check(prefs.headroom <= 4);
    Check(prefs.c4Midi == 60 || prefs.c4Midi == 72);
    Check(prefs.economy == 1);
    Check(prefs.bufferSize >= 64 && prefs.bufferSize <= 4096 && prefs.bufferSize % 32 == 0);
    Check(prefs.velocity >= 1 && prefs.velocity <= 127);
    Check(prefs.keyboardChannel >= 1 && prefs.keyboardChannel <= 16);
    Check(prefs.output <= 4);
    if (prefs.outputDeviceUID != nullptr) {
        // What was read writes back and reads again as the same text.
        CFDataRef text = CFStringCreateExternalRepresentation(nullptr, prefs.outputDeviceUID, kCFStringEncodingUnicode, 0);
        Check(text != nullptr);
        CFStringRef again = CFStringCreateWithBytes(nullptr, CFDataGetBytePtr(text), CFDataGetLength(text),
                                                    kCFStringEncodingUnicode, true);
        Check(again != nullptr && CFEqual(again, prefs.outputDeviceUID));
        CFRelease(again);
        CFRelease(text);
        CFRelease(prefs.outputDeviceUID);
    }
    return 0;
}
