/*
 * Load opens the shared object, finds its entry point and calls it with the static Callback, then
 * checks the returned record's magic. From then on effect->user points at the VstPlugin, so each
 * callback reaches its own host's Answer. Calls that come during the entry call, before user is
 * set, find the host through the thread-local tLoading instead. Answer logs every call under the
 * mutex before replying with fixed host values. The remaining methods wrap the dispatcher. The
 * effect must be closed before the library is unloaded, because its code lives in that library.
 */
#include "VstHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace testhost {
namespace {

using PluginEntry = AEffect* (*)(audioMasterCallback);

// The host being loaded, for callbacks made before the effect record exists
// or before the host has marked it as its own.
thread_local VstPlugin* tLoading = nullptr;

}  // namespace

// On every failure after dlopen, the unique_ptr's destructor runs with no effect set, so it only
// unloads the library.
std::unique_ptr<VstPlugin> VstPlugin::Load(const std::string& path, std::string& error, VstIntPtr hostVersion) {
    std::unique_ptr<VstPlugin> plugin(new VstPlugin);
    plugin->mHostVersion = hostVersion;
    // RTLD_NOW resolves every symbol at load, so a missing one fails here and not in the middle of
    // processing. RTLD_LOCAL keeps this plug-in's symbols out of the lookups of other loaded
    // libraries.
    plugin->mLibrary = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (plugin->mLibrary == nullptr) {
        const char* why = dlerror();
        // dlerror can return null, so a message built from the path stands in.
        error = why ? why : "cannot load " + path;
        return nullptr;
    }
    auto entry = reinterpret_cast<PluginEntry>(dlsym(plugin->mLibrary, "VSTPluginMain"));
    if (entry == nullptr) entry = reinterpret_cast<PluginEntry>(dlsym(plugin->mLibrary, "main"));
    if (entry == nullptr) {
        error = "no VSTPluginMain or main in " + path;
        return nullptr;
    }
    // tLoading is set only for the entry call and is thread_local, so a load running on another
    // thread never sees this host.
    tLoading = plugin.get();
    AEffect* effect = entry(&VstPlugin::Callback);
    tLoading = nullptr;
    if (effect == nullptr) {
        error = "the plug-in gave no effect";
        return nullptr;
    }
    if (effect->magic != kEffectMagic) {
        error = "the effect record has no VstP magic";
        return nullptr;
    }
    // user must be set before Load returns, so that callbacks made after loading are routed by the
    // record rather than tLoading.
    effect->user = plugin.get();
    plugin->mEffect = effect;
    return plugin;
}

// Close runs first, because effClose runs code that dlclose would unload.
VstPlugin::~VstPlugin() {
    Close();
    if (mLibrary) dlclose(mLibrary);
}

VstIntPtr VstPlugin::Callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // Prefers the record's user pointer and falls back to the host being loaded. With neither, the
    // call is answered with 0 and is not logged.
    VstPlugin* host = effect && effect->user ? static_cast<VstPlugin*>(effect->user) : tLoading;
    return host ? host->Answer(opcode, index, value, ptr, opt) : 0;
}

VstIntPtr VstPlugin::Answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // The canDo text is copied into the log, because ptr is only valid during the call.
    HostCall call{opcode, index, value, opt, {}};
    if (opcode == audioMasterCanDo && ptr) call.text = static_cast<const char*>(ptr);
    {
        // The lock covers only the append, so that Calls and Asked can read the log from another
        // thread.
        std::lock_guard lock(mMutex);
        mCalls.push_back(call);
    }
    switch (opcode) {
    case audioMasterVersion:
        return mHostVersion;
    case audioMasterGetSampleRate:
        // The rate is truncated to an integer, e.g. 44100.0f becomes 44100.
        return static_cast<VstIntPtr>(mSampleRate);
    case audioMasterGetBlockSize:
        return mBlockSize;
    case audioMasterGetVendorString:
    case audioMasterGetProductString:
        if (ptr) std::strcpy(static_cast<char*>(ptr), opcode == audioMasterGetVendorString ? "Dorvu" : "Dorvu Test Host");
        // Answers 1 when a buffer was given and filled, else 0.
        return ptr ? 1 : 0;
    case audioMasterGetVendorVersion:
        return 1;
    case audioMasterGetCurrentProcessLevel:
        return 0;  // not known
    default:
        return 0;  // no time info, no window sizing, no capabilities claimed
    }
}

VstIntPtr VstPlugin::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // Answers 0 before an effect is set or after Close, so wrappers can be called at any time.
    return mEffect ? mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt) : 0;
}

void VstPlugin::Open() { Dispatch(effOpen); }

void VstPlugin::SetSampleRate(float rate) {
    mSampleRate = rate;
    Dispatch(effSetSampleRate, 0, 0, nullptr, rate);
}

void VstPlugin::SetBlockSize(VstInt32 frames) {
    mBlockSize = frames;
    Dispatch(effSetBlockSize, 0, frames);
}

// For effMainsChanged, value 1 resumes processing and 0 suspends it.
void VstPlugin::Resume() { Dispatch(effMainsChanged, 0, 1); }
void VstPlugin::Suspend() { Dispatch(effMainsChanged, 0, 0); }

VstIntPtr VstPlugin::SendEvents(const std::vector<MidiMessage>& messages) {
    mEvents.assign(messages.size(), VstMidiEvent{});
    // The pointer array always has room for at least two entries. So 0 or 1 messages still get two
    // zeroed slots, while 3 messages get exactly three. Both buffers are members, so they stay
    // valid after the dispatch until the next SendEvents.
    std::size_t pointers = std::max<std::size_t>(messages.size(), 2);
    mEventStorage.assign(offsetof(VstEvents, events) + pointers * sizeof(VstEvent*), 0);
    auto* list = reinterpret_cast<VstEvents*>(mEventStorage.data());
    list->numEvents = static_cast<VstInt32>(messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        VstMidiEvent& e = mEvents[i];
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = messages[i].deltaFrames;
        e.midiData[0] = static_cast<char>(messages[i].status);
        e.midiData[1] = static_cast<char>(messages[i].data1);
        e.midiData[2] = static_cast<char>(messages[i].data2);
        EventPointers(list)[i] = reinterpret_cast<VstEvent*>(&e);
    }
    return Dispatch(effProcessEvents, 0, 0, list);
}

void VstPlugin::ProcessReplacing(std::vector<std::vector<float>>& outputs, VstInt32 frames) {
    // One zeroed input buffer per declared input. Outputs are resized to the output count and
    // zero-filled on each call, so nothing from an earlier block remains.
    std::vector<std::vector<float>> inputs(static_cast<std::size_t>(mEffect->numInputs),
                                           std::vector<float>(static_cast<std::size_t>(frames)));
    outputs.resize(static_cast<std::size_t>(mEffect->numOutputs));
    std::vector<float*> in, out;
    for (auto& b : inputs) in.push_back(b.data());
    for (auto& b : outputs) {
        b.assign(static_cast<std::size_t>(frames), 0.0f);
        out.push_back(b.data());
    }
    // Calls the record directly, unlike Dispatch, so Effect() must be non-null here.
    mEffect->processReplacing(mEffect, in.data(), out.data(), frames);
}

std::vector<unsigned char> VstPlugin::GetChunk(bool preset) {
    void* data = nullptr;
    // The plug-in stores a pointer to its own bytes in data and returns their count. Those bytes
    // are copied out at once.
    VstIntPtr size = Dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
    // A size of zero or less, or a null pointer, gives an empty chunk.
    if (size <= 0 || data == nullptr) return {};
    auto* bytes = static_cast<unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

VstIntPtr VstPlugin::SetChunk(const std::vector<unsigned char>& chunk, bool preset) {
    std::vector<unsigned char> copy = chunk;  // the plug-in gets the host's own buffer
    VstIntPtr result = Dispatch(effSetChunk, preset ? 1 : 0, static_cast<VstIntPtr>(copy.size()), copy.data());
    // Any difference between the copy and the caller's bytes means the plug-in wrote into the
    // buffer.
    mChunkWritten = copy != chunk;
    return result;
}

void VstPlugin::SetProgram(VstInt32 program) { Dispatch(effSetProgram, 0, program); }
VstInt32 VstPlugin::GetProgram() { return static_cast<VstInt32>(Dispatch(effGetProgram)); }

// Text answers go into a generous buffer so that a plug-in writing past the
// documented length shows up as a long text instead of a memory fault.
std::string VstPlugin::TextCall(VstInt32 opcode) {
    char text[512] = {};
    Dispatch(opcode, 0, 0, text);
    // Forces a terminator, so even a fully written buffer makes a string of at most 511
    // characters.
    text[sizeof text - 1] = 0;
    return text;
}

std::string VstPlugin::ProgramName() { return TextCall(effGetProgramName); }

void VstPlugin::SetProgramName(const std::string& name) {
    // The copy gives the dispatcher a writable pointer without exposing the caller's string.
    std::string copy = name;
    Dispatch(effSetProgramName, 0, 0, copy.data());
}

std::optional<std::string> VstPlugin::ProgramNameIndexed(VstInt32 index) {
    char text[512] = {};
    // A 0 reply means the plug-in has no such program. The same convention decides
    // OutputProperties below.
    if (Dispatch(effGetProgramNameIndexed, index, 0, text) == 0) return std::nullopt;
    text[sizeof text - 1] = 0;
    return std::string(text);
}

std::optional<VstPinProperties> VstPlugin::OutputProperties(VstInt32 index) {
    VstPinProperties pin{};
    if (Dispatch(effGetOutputProperties, index, 0, &pin) == 0) return std::nullopt;
    return pin;
}

VstIntPtr VstPlugin::CanDo(const std::string& what) {
    std::string copy = what;
    return Dispatch(effCanDo, 0, 0, copy.data());
}

std::string VstPlugin::EffectName() { return TextCall(effGetEffectName); }
std::string VstPlugin::VendorString() { return TextCall(effGetVendorString); }
std::string VstPlugin::ProductString() { return TextCall(effGetProductString); }

void VstPlugin::Close() {
    // A second Close does nothing, which lets the destructor call it after an explicit Close.
    if (mEffect == nullptr) return;
    Dispatch(effClose);
    mEffect = nullptr;
}

// The copy is made under the lock and returned, so callers never hold a reference into the live
// log.
std::vector<HostCall> VstPlugin::Calls() const {
    std::lock_guard lock(mMutex);
    return mCalls;
}

bool VstPlugin::Asked(VstInt32 opcode) const {
    std::lock_guard lock(mMutex);
    return std::any_of(mCalls.begin(), mCalls.end(), [&](const HostCall& c) { return c.opcode == opcode; });
}

}  // namespace testhost
