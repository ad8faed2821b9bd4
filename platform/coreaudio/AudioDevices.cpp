/*
 * Lists devices across every compiled RtAudio interface except the dummy one, and numbers them
 * from 1 in the order found. Every lookup rebuilds that list through List, so an ID is only a
 * position in a freshly read list. Info turns an ID back into a device by indexing id - 1, and the
 * other queries go through Info. Rates chosen with SetRate live in a map keyed by unique ID and
 * guarded by gRateLock, and CurrentRate reads from that map.
 */
#include "platform/coreaudio/AudioDevices.h"

#include <algorithm>
#include <map>
#include <mutex>

#include <rtaudio/RtAudio.h>

namespace {

// Rates chosen with SetRate, by unique ID (the device list is not kept).
std::mutex gRateLock;
// A function-local static, so the map exists on first use whatever the order of static
// initialisation.
std::map<std::string, UInt32>& ChosenRates() {
    static std::map<std::string, UInt32> rates;
    return rates;
}

void ListApi(RtAudio::Api api, std::vector<AudioDeviceInfo>& out) {
    try {
        RtAudio audio(api);
        audio.showWarnings(false);
        const unsigned count = audio.getDeviceCount();
        for (unsigned i = 0; i < count; ++i) {
            const RtAudio::DeviceInfo d = audio.getDeviceInfo(i);
            // Devices RtAudio could not probe get no ID, so the IDs stay contiguous.
            if (!d.probed) continue;
            AudioDeviceInfo info;
            // The ID is the position in the combined list plus one, so numbering runs on across
            // interfaces: if the first interface yields two devices, the next interface's first
            // device gets 3. Info depends on this by indexing id - 1.
            info.id = static_cast<AudioDeviceID>(out.size() + 1);
            info.name = d.name;
            info.uid = RtAudio::getApiName(api) + ":" + d.name;
            info.outputChannels = d.outputChannels;
            info.inputChannels = d.inputChannels;
            info.sampleRates.assign(d.sampleRates.begin(), d.sampleRates.end());
            info.preferredRate = d.preferredSampleRate;
            // A device counts as default output only when it actually has output channels.
            info.isDefaultOutput = d.isDefaultOutput && d.outputChannels > 0;
            info.api = static_cast<int>(api);
            info.apiIndex = i;
            out.push_back(std::move(info));
        }
    } catch (const std::exception&) {
        // An interface whose server is not running has no devices.
    }
}

}  // namespace

namespace AudioDevices {

std::vector<AudioDeviceInfo> List() {
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    std::vector<AudioDeviceInfo> devices;
    for (RtAudio::Api api : apis) {
        // The dummy interface is skipped.
        if (api != RtAudio::RTAUDIO_DUMMY) ListApi(api, devices);
    }
    return devices;
}

AudioDeviceID DeviceForUID(const std::string& uid) {
    for (const AudioDeviceInfo& d : List()) {
        if (d.uid == uid) return d.id;
    }
    return kAudioDeviceUnknown;
}

AudioDeviceID DefaultOutputDevice() {
    const std::vector<AudioDeviceInfo> devices = List();
    for (const AudioDeviceInfo& d : devices) {
        if (d.isDefaultOutput) return d.id;
    }
    // When no interface names a default, the first device with any output channel stands in for
    // it.
    for (const AudioDeviceInfo& d : devices) {
        if (d.outputChannels > 0) return d.id;
    }
    return kAudioDeviceUnknown;
}

bool Info(AudioDeviceID id, AudioDeviceInfo& out) {
    if (id == kAudioDeviceUnknown) return false;
    std::vector<AudioDeviceInfo> devices = List();
    // An ID past the end of the fresh list is rejected; this also covers IDs from a set-up that
    // has since shrunk.
    if (id > devices.size()) return false;
    out = std::move(devices[id - 1]);
    return true;
}

std::string DisplayName(const std::string& uid) {
    const std::size_t colon = uid.find(':');
    // A unique ID without a colon is returned unchanged.
    if (colon == std::string::npos) return uid;
    // The interfaces as their own projects write their names.
    static const std::map<std::string, std::string> kInterfaces = {
        {"jack", "JACK"}, {"pulse", "PulseAudio"}, {"alsa", "ALSA"}, {"oss", "OSS"}};
    const std::string key = uid.substr(0, colon);
    const auto known = kInterfaces.find(key);
    // For "pulse:Null Output" this gives "Null Output (PulseAudio)". An unknown interface keeps
    // its own key, so "foo:bar" gives "bar (foo)".
    return uid.substr(colon + 1) + " (" + (known != kInterfaces.end() ? known->second : key) + ")";
}

bool IsRateSupported(AudioDeviceID id, UInt32 rate) {
    AudioDeviceInfo info;
    // Input-only devices never support a rate.
    if (!Info(id, info) || info.outputChannels == 0) return false;
    return std::find(info.sampleRates.begin(), info.sampleRates.end(), rate) != info.sampleRates.end();
}

UInt32 CurrentRate(AudioDeviceID id) {
    AudioDeviceInfo info;
    if (!Info(id, info)) return 0;
    std::lock_guard<std::mutex> hold(gRateLock);
    const auto chosen = ChosenRates().find(info.uid);
    return chosen != ChosenRates().end() ? chosen->second : info.preferredRate;
}

bool SetRate(AudioDeviceID id, UInt32 rate) {
    AudioDeviceInfo info;
    // The rate is stored under the unique ID rather than the numeric ID, so it still applies after
    // the list is renumbered.
    if (!Info(id, info) || !IsRateSupported(id, rate)) return false;
    std::lock_guard<std::mutex> hold(gRateLock);
    ChosenRates()[info.uid] = rate;
    return true;
}

}  // namespace AudioDevices
