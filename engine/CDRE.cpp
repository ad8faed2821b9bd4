// Construction, destruction, resets, sample rate and unload of the engine.
#include "engine/CDRE.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/CpuFeatures.h"
#include "engine/LayerMap.h"
#include "engine/RenderWork.h"
#include "engine/StreamService.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/MacMemory.h"

void* CDRE::operator new(std::size_t size) {
    // calloc of this size maps fresh zero pages: nothing is touched until used.
    void* p = std::calloc(1, size);
    if (!p) throw std::bad_alloc();
    return p;
}

void CDRE::operator delete(void* p) noexcept {
    std::free(p);
}

CDRE::CDRE(FILE* log) {
    // The processor's kernel set is worked out here, on the control thread:
    // its one-time set-up takes a guard that the render must never wait on.
    ProcessorKernelSet();
    ready = 0;
    midiOverflowError = 0;
    streamBufferError = 0;
    recordWriteError = 0;
    recordArmed = 0;
    recordRunning = 0;
    recordFlush = 0;
    recordWaitForStart = 0;
    lastNoteKey = 0;
    noteMemory = 1;
    bankMode = 0;
    streamFromDisk = 0;
    debugLog = log;
    // A rate, the full voice count and no headroom until a host says otherwise.
    outputRate = 44100.0f;
    voiceLimit = kVoices;
    headroom = 0;
    ringWrite = -1;
    // Slots hold no zones, and channelBank is 0, with the zeroed object.
    init_sintable();
    for (int g = -100; g <= 100; ++g) filterGainTable[g + 100] = static_cast<float>(std::pow(10.0, g / 100.0));
    int built = 0;
    filterGroups = nullptr;
    streams = nullptr;
    try {
        filterGroups = new TFilterGroup[kFilterGroups];
        for (; built < kVoices * 2; ++built) {
            const int v = built / 2, side = built % 2;
            voiceFilter[v][side] = new CNewLowPass(filterGroups[FilterGroupOf(v)], FilterLaneOf(v, side));
        }
        streams = new TStreamService;
        renderWork = new TRenderWork{};
    } catch (...) {
        for (int i = 0; i < built; ++i) delete voiceFilter[i / 2][i % 2];
        delete[] filterGroups;
        delete streams;
        throw;
    }
    for (int s = 0; s < kSlots; ++s) {
        slotOutput[s] = 0;
        slotLevel[s] = 127;
        slotPan[s] = 64;
    }
    AmpMap();
    PanMap();
    EnvMap();
    VelMap();
    for (int v = 0; v < kVoices; ++v) voiceStream[v] = nullptr;
    Unload();
}

CDRE::~CDRE() {
    Unload();  // the I/O worker has let go of the rings when it returns
    for (int v = 0; v < kVoices; ++v) {
        delete voiceFilter[v][0];
        delete voiceFilter[v][1];
    }
    delete[] filterGroups;
    for (TSlotLayerMap* map : slotLayerMap) delete map;
    for (int s = 0; s < kSlots; ++s) {
        delete[] slotSamples[s];
        delete[] slotZones[s];
    }
    delete renderWork;
    delete streams;
}

void CDRE::InitSound() {
    StGateHold hold(renderGate);
    for (int v = 0; v < kVoices; ++v) {
        voiceChannel[v] = kFreeVoice;
        voiceKey[v] = kFreeVoice;
        voiceHeld[v] = 0;
        voiceStartBlock[v] = 0;
    }
    blockCounter = 1;
}

void CDRE::ResetChannel(int c) {
    channelVolume[c] = 127;
    channelExpression[c] = 127;
    channelPan[c] = 64;
    channelBend[c] = 8192;
    channelBreath[c] = 0;
    channelMod[c] = 0;
    channelSustain[c] = 0;
    channelVolumeSet[c] = 0;
    channelPanSet[c] = 0;
}

void CDRE::InitMidi() {
    StGateHold hold(renderGate);
    for (int c = 0; c < kMidiChannels; ++c) ResetChannel(c);
    InitMidiBuffer();
}

void CDRE::InitNoteMap() {
    StGateHold hold(renderGate);
    std::memset(noteLayers, 0, sizeof noteLayers);
}

void CDRE::SetSampleRate(float rate) {
    StGateHold hold(renderGate);
    outputRate = rate;
    for (int v = 0; v < kVoices; ++v) {
        voiceFilter[v][0]->SetSampleRate(rate);
        voiceFilter[v][1]->SetSampleRate(rate);
    }
}

void CDRE::Unload() {
    StGateHold hold(renderGate);
    ready = 0;
    ClearZoneData();
    InitMidi();
    InitSound();
    std::memset(noteLayers, 0, sizeof noteLayers);
    for (int v = 0; v < kVoices; ++v) {
        voiceFilter[v][0]->SetSampleRate(outputRate);
        voiceFilter[v][1]->SetSampleRate(outputRate);
    }
    midiOverflowError = 0;
    streamBufferError = 0;
    recordWriteError = 0;
    for (int v = 0; v < kVoices; ++v) {
        voiceEnded[v] = 0;
        voiceStreamDenied[v] = 0;
    }
    DeleteStreams();
}

int CDRE::EffectiveVoiceLimit() const noexcept {
    const UInt32 limit = voiceLimit.load(std::memory_order_relaxed);
    return limit < 1 ? 1 : limit > UInt32(kVoices) ? kVoices : static_cast<int>(limit);
}

int CDRE::MixShift() const noexcept {
    // Samples are shifted right by headroom + 4; a shift beyond 31 is undefined.
    const int h = headroom.load(std::memory_order_relaxed);
    return (h < 0 ? 0 : h > 27 ? 27 : h) + 4;
}

StRenderGate::StRenderGate(CDRE* engine) : mEngine(engine) {
    mEngine->renderGate.Close();
}

StRenderGate::~StRenderGate() {
    if (mEngine->renderGate.Depth() == 1) {
        try {
            mEngine->PrepareLayerMaps();
        } catch (...) {
            // Without memory for a map, program changes build the map themselves.
        }
        mEngine->PrepareStreams();
    }
    mEngine->renderGate.Open();
}
