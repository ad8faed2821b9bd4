/*
 * Loads an Audio Unit component library with `dlopen`, keeps copies of the component registrations
 * it announces, and opens unit instances from them. `AuInstance` wraps one unit: property access
 * goes through its `Get` and `Set` templates, rendering pulls each output bus into per-channel
 * float buffers, and the unit's class info is turned into XML on disk and back. `mSampleTime` is
 * advanced only by `PullAllBuses`, so calling it repeatedly gives consecutive time stamps.
 */
#include "AuHost.h"

#include <dlfcn.h>

#include <fstream>

namespace testhost {
namespace {

// 16 << 20 is 16 MiB, the largest state file `RestoreStateFromFile` will accept.
constexpr std::size_t kMostStateFileBytes = 16 << 20;  // a saved state is a few kilobytes

}  // namespace

// `mLibrary` is set before any check, so each early return destroys `library` and its destructor
// closes the handle.
std::unique_ptr<AuComponentLibrary> AuComponentLibrary::Load(const std::string& path, std::string& error) {
    std::unique_ptr<AuComponentLibrary> library(new AuComponentLibrary);
    // RTLD_NOW makes unresolved symbols fail the load here instead of at the first call, and
    // RTLD_LOCAL keeps the library's symbols out of later lookups by other libraries.
    library->mLibrary = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library->mLibrary == nullptr) {
        const char* why = dlerror();
        // `dlerror` can return null, so a generic message is used instead.
        error = why ? why : "cannot load " + path;
        return nullptr;
    }
    auto list = reinterpret_cast<AUComponentListProc>(dlsym(library->mLibrary, kAUComponentListSymbol));
    if (list == nullptr) {
        error = std::string("no ") + kAUComponentListSymbol + " in " + path;
        return nullptr;
    }
    UInt32 count = 0;
    const AudioComponentRegistration* components = list(&count);
    if (components == nullptr || count == 0) {
        error = "no components announced by " + path;
        return nullptr;
    }
    for (UInt32 i = 0; i < count; ++i) {
        const AudioComponentRegistration& c = components[i];
        void* exported = c.entryName ? dlsym(library->mLibrary, c.entryName) : nullptr;
        // The name must resolve to the very function the registration points at, so an entry that
        // is listed but not exported, or is exported under a different name, rejects the whole
        // library.
        if (exported == nullptr || exported != reinterpret_cast<void*>(c.entry)) {
            error = std::string("component entry ") + (c.entryName ? c.entryName : "(none)") + " is not exported";
            return nullptr;
        }
        library->mComponents.push_back(c);
    }
    return library;
}

AuComponentLibrary::~AuComponentLibrary() {
    if (mLibrary) dlclose(mLibrary);
}

// Zero acts as a wildcard for subtype and manufacturer but not for type, and matches are tried in
// the order the library announced them.
const AudioComponentRegistration* AuComponentLibrary::Find(OSType type, OSType subtype, OSType manufacturer) const {
    for (const auto& c : mComponents) {
        const AudioComponentDescription& d = c.description;
        if (d.componentType == type && (subtype == 0 || d.componentSubType == subtype) &&
            (manufacturer == 0 || d.componentManufacturer == manufacturer))
            return &c;
    }
    return nullptr;
}

std::unique_ptr<AuInstance> AuInstance::Open(const AudioComponentRegistration& component, OSStatus& result) {
    std::unique_ptr<AuInstance> instance(new AuInstance);
    result = AudioComponentInstanceNew(component, &instance->mUnit);
    if (result != noErr) return nullptr;
    return instance;
}

AuInstance::~AuInstance() {
    if (mUnit) AudioComponentInstanceDispose(mUnit);
}

UInt32 AuInstance::OutputBusCount() {
    UInt32 count = 0;
    // The status is ignored, so a failed query reports 0 buses, and then `SetAllOutputFormats` and
    // `PullAllBuses` do nothing.
    Get(kAudioUnitProperty_ElementCount, kAudioUnitScope_Output, 0, count);
    return count;
}

OSStatus AuInstance::SetOutputFormat(UInt32 bus, Float64 sampleRate, UInt32 channels) {
    return Set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, bus, CanonicalStreamFormat(sampleRate, channels));
}

OSStatus AuInstance::SetAllOutputFormats(Float64 sampleRate, UInt32 channels) {
    // The bus count is queried again on every pass, and the loop returns the first failing status,
    // leaving earlier buses already set.
    for (UInt32 bus = 0; bus < OutputBusCount(); ++bus)
        if (OSStatus result = SetOutputFormat(bus, sampleRate, channels); result != noErr) return result;
    return noErr;
}

OSStatus AuInstance::SetMaxFramesPerSlice(UInt32 frames) {
    return Set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, frames);
}

OSStatus AuInstance::PullBus(UInt32 bus, UInt32 frames, Float64 sampleTime, std::vector<std::vector<float>>& out) {
    AudioStreamBasicDescription format{};
    // The current format supplies the channel count, so the buffers match whatever format was last
    // set on this bus.
    if (OSStatus result = Get(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, bus, format); result != noErr)
        return result;
    UInt32 channels = format.mChannelsPerFrame;
    // The buffers are zero-filled, so any frames the unit leaves unwritten read as silence.
    out.assign(channels, std::vector<float>(frames, 0.0f));
    // The storage is held as `uint64_t` for alignment, and the extra element rounds the byte size
    // up instead of truncating it.
    std::vector<std::uint64_t> storage(AudioBufferListSize(channels) / sizeof(std::uint64_t) + 1);
    auto* list = reinterpret_cast<AudioBufferList*>(storage.data());
    list->mNumberBuffers = channels;
    // Each channel gets its own one-channel buffer of `frames * 4` bytes that points straight into
    // `out[c]`, so the unit renders into the caller's vectors.
    for (UInt32 c = 0; c < channels; ++c) list->mBuffers[c] = {1, frames * UInt32(sizeof(float)), out[c].data()};
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp stamp{};
    stamp.mSampleTime = sampleTime;
    stamp.mFlags = kAudioTimeStampSampleTimeValid;
    return AudioUnitRender(mUnit, &flags, &stamp, bus, frames, list);
}

OSStatus AuInstance::PullAllBuses(UInt32 frames, BusSamples& out) {
    UInt32 buses = OutputBusCount();
    out.assign(buses, {});
    for (UInt32 bus = 0; bus < buses; ++bus)
        if (OSStatus result = PullBus(bus, frames, mSampleTime, out[bus]); result != noErr) return result;
    // The time advances only after every bus succeeds, so all buses of one pull share a time stamp
    // and a failed pull repeats the same time on the next call.
    mSampleTime += frames;
    return noErr;
}

// The caller owns the returned reference and must release it.
CFPropertyListRef AuInstance::CopyState(OSStatus& result) {
    CFPropertyListRef state = nullptr;
    result = Get(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state);
    return result == noErr ? state : nullptr;
}

OSStatus AuInstance::RestoreState(CFPropertyListRef state) {
    return Set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state);
}

OSStatus AuInstance::SaveStateToFile(const std::string& path) {
    OSStatus result = noErr;
    CFPropertyListRef state = CopyState(result);
    // A null state reported as success still counts as an invalid property value.
    if (state == nullptr) return result != noErr ? result : kAudioUnitErr_InvalidPropertyValue;
    CFDataRef xml = CFPropertyListCreateXMLData(nullptr, state);
    CFRelease(state);
    if (xml == nullptr) return kAudioUnitErr_InvalidPropertyValue;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(CFDataGetBytePtr(xml)), CFDataGetLength(xml));
    CFRelease(xml);
    // `good()` also catches a file that failed to open, because the write then sets the stream's
    // failbit.
    return file.good() ? noErr : ioErr;
}

OSStatus AuInstance::RestoreStateFromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return fnfErr;
    std::vector<char> bytes;
    bytes.reserve(4096);
    char c;
    // The limit is checked before each byte is stored, so a file of exactly 16777216 bytes is
    // accepted, and one more byte returns `kAudioUnitErr_InvalidFile`.
    while (file.get(c)) {
        if (bytes.size() >= kMostStateFileBytes) return kAudioUnitErr_InvalidFile;
        bytes.push_back(c);
    }
    CFDataRef xml = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size()));
    // Unparsable XML gives null, which is reported as an invalid file before the unit is touched.
    CFPropertyListRef state = CFPropertyListCreateFromXMLData(nullptr, xml, kCFPropertyListImmutable, nullptr);
    CFRelease(xml);
    if (state == nullptr) return kAudioUnitErr_InvalidFile;
    OSStatus result = RestoreState(state);
    CFRelease(state);
    return result;
}

}  // namespace testhost
