// CDRE, the voice engine: a ring of queued MIDI packets, the note map over 256
// instrument slots of up to 1508 zones, 64 voices with envelopes, LFO, a pair
// of low-pass filters each, disk streaming of long samples, and rendering of
// blocks of at most 32 frames into four stereo pairs of 32-bit integers.
//
// Loaders fill a slot through the loading interface below: its zones (made
// for as many zones as the instrument has), their samples (references into
// the process-wide sample store), the note map and the slot's records. The
// engine is always made with new, which hands out zeroed memory whose pages
// the system backs only when they are touched.
//
// Threads: the class's members are grouped by who may call them: the render
// thread (never allocates, locks, blocks, makes a system call or throws),
// any thread, the control thread with resets that close the render gate
// themselves, and the control thread under StRenderGate (loads). Streamed
// frames are read ahead by the I/O worker into one ring per voice
// (StreamService.h). engine/README.md gives the order of calls.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "engine/CNewLowPass.h"
#include "engine/DorvuMIDIPacket.h"
#include "engine/EngineTypes.h"
#include "engine/RenderGate.h"
#include "engine/SampleStore.h"
#include "engine/SlotRecords.h"
#include "engine/StreamRing.h"
#include "platform/carbon/Files.h"

class TStreamService;
struct TStreamOpenFailure;
struct TSlotLayerMap;
struct TRenderWork;

// The records of an instrument that its slot's voices play with.
struct TSlotSound {
    UInt8 track = 1;  // 0: every key plays at the sample's own pitch
    TuningPacket tuning;
    FilterPacket filter;
    LFOPacket lfo;
    SInt8 velocityAmpMod = 0;
    SInt8 balanceAmpMod = 0;
    UInt8 newCurves = 1;
};

// What an instrument row makes of its zone's sample.
struct TZoneSound {
    SInt16 rootKey = 60;  // after the row's transposition; may be negative
    UInt8 pan = 64;
    UInt8 group = 0;      // exclusive group, 0 none
    SInt8 level = 127;
    UInt32 loopStart = 0;
    UInt32 loopEnd = 0;   // inclusive; both 0: no loop
    BufferEnvelope envelope{};
};

// A bank row's settings of its slot.
struct TBankSlot {
    int output = 0;  // pair 0..3; others play into the first pair
    UInt8 level = 127;
    UInt8 pan = 64;
    UInt8 patch = 0;  // program + 1; 0 none
    UInt8 bank = 0;   // bank + 1; 0 none
};

class CDRE {
public:
    // Members are grouped by the thread that may call them. "Control thread"
    // is whichever thread loads and resets the engine: the application's
    // main (UI) thread, or the host's thread that calls the plug-in's
    // settings and state entry points; one at a time.

    // ======== Making and ending: the control thread, while no render call runs ========
    // Zeroed, lazily backed memory; the engine is never made on a stack.
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;
    explicit CDRE(FILE* log);
    ~CDRE();
    CDRE(const CDRE&) = delete;
    CDRE& operator=(const CDRE&) = delete;

    // ======== Render thread ========
    // One render thread at a time: the audio device's callback, the host's
    // process call, or an offline renderer. Nothing here allocates, locks,
    // blocks, makes a system call or throws.
    // n frames (1..kBlockFrames) into every output pair; silence while the
    // render gate is closed (a load, an unload or a reset runs).
    void CalcAudioBuffer(SInt32 (*out)[2][kBlockFrames], SInt32 n) noexcept;
    // The steps of a render call, shared with the tests' reference renderer:
    // the ring drain, voice freeing, the pan and gain and the step
    // calculations, stream service.
    void TakeMidi() noexcept;
    void FreeVoice(int voice) noexcept;
    void SetVoiceGains(int voice) noexcept;
    void SetVoiceStep(int voice) noexcept;
    void ServeStream(int voice, UInt64 playFrame) noexcept;
    void FollowStreams() noexcept;
    // Bank select and program change as the ring drain applies them;
    // ChangeBank also on the control thread under StRenderGate (a bank load
    // sets each row's channel bank).
    void ChangeBank(int channel, int value) noexcept;
    void ChangePatch(int channel, int program) noexcept;
    // A voice's pitch factor and filter settings, pan and gain.
    float CalcPitch(short voice) noexcept;
    void SetFilterParams(short voice, float lfoFactor) noexcept;
    int CalcPan(signed char channelPan, signed char zonePan) noexcept;
    int CalcAmp(unsigned char velocity, unsigned char volume, unsigned char pan,
                unsigned char expression, signed char velMod, signed char balMod, signed char level,
                short voice) noexcept;
    int CalcAmp_New(unsigned char velocity, unsigned char volume, unsigned char pan,
                    unsigned char expression, signed char velMod, signed char balMod,
                    signed char level) noexcept;
    int CalcAmp_Old(unsigned char velocity, unsigned char volume, unsigned char pan,
                    unsigned char expression, signed char velMod, signed char balMod,
                    signed char level) noexcept;
    // Offline callers only (tools, tests), on the render thread between
    // render calls, never in a real-time callback: waits until the I/O worker
    // has filled every streaming voice's ring as far as it would now. False
    // after `timeout`.
    bool WaitForStreams(std::chrono::milliseconds timeout) const;

    // ======== Any thread ========
    // Queues a packet for the next render call; any number of threads at
    // once, without a lock (the ring refuses, never overwrites, when full).
    void ProcessPacket(DorvuMIDIPacket* packet) noexcept;
    // The I/O worker could not open a streamed file that a voice needed
    // (deleted, moved, or another file in its place) and no one has taken
    // that failure yet (TakeStreamOpenFailures, on the control thread).
    bool StreamOpenFailuresWaiting() const noexcept;
    // The key of the last note-on the engine took in, taken once (0: none
    // since the last take). A note cell follows the keyboard with it.
    UInt8 TakeLastNoteKey() noexcept { return lastNoteKey.exchange(0); }
    // Plays a scale through ProcessPacket, a note every 20 ticks: it waits,
    // so never on the render thread.
    void PlayScale(short channel, int velocity);
    // The voice limit and mix shift as the renderer uses them (clamped).
    int EffectiveVoiceLimit() const noexcept;
    int MixShift() const noexcept;
    // A key or velocity for the 8-bit zone tables: clamped to 0..127.
    static SInt8 ClampKey(int key) noexcept { return static_cast<SInt8>(key < 0 ? 0 : key > 127 ? 127 : key); }
    // The new amplitude curve into `table` (256 entries); reads nothing of the engine.
    void SetAmpMap(unsigned char* table) noexcept;

    // ======== Control thread; each closes the render gate itself ========
    // Callable with or without an StRenderGate held: each waits for a render
    // call already inside to leave, and the render call outputs silence
    // until it is done. Unload lets go of every slot's zones and samples and
    // of the streams.
    void InitSound();
    void InitMidi();
    void InitNoteMap();
    void InitMidiBuffer();
    void SetSampleRate(float rate);
    void Unload();

    // ======== Control thread, under StRenderGate ========
    // The loading interface. Makes slot s (0..kSlots - 1) hold count zones
    // (at most kMaxInstRows), all empty: voices that play the slot stop, its
    // former zones and samples are let go. With keep, the zones the slot has
    // stay as they are and only new ones start empty (an instrument entered
    // again without reading its samples); the slot never shrinks then, so no
    // voice loses its zone.
    void InstallZones(int slot, int count, bool keep = false);
    // Zone z of slot s; z must be below zoneCount[s].
    TZone& Zone(int slot, int zone) { return slotZones[slot][zone]; }
    const TZone& Zone(int slot, int zone) const { return slotZones[slot][zone]; }
    // The zone plays sample from file: its data and format (root key and
    // loop as the file gives them); the zone holds the reference until the
    // slot is loaded again or the engine unloads.
    void SetZoneSample(int slot, int zone, const TSampleRef& sample, const FSSpec& file);
    // The zone's sample has its data now (the store's helper made the block
    // while the load went on): the zone points at them, the rest stays.
    void PointZoneAtData(int slot, int zone);
    void SetZoneSound(int slot, int zone, const TZoneSound& sound);
    // The keys and velocities the zone covers, each clamped to 0..127.
    void SetZoneRange(int slot, int zone, int loKey, int hiKey, int loVel, int hiVel);
    // Enters the zone's cells (keys from 1) into channel's note map (0..15),
    // as a new layer of each; a layer beyond kMaxLayers is dropped.
    void MapZone(int channel, int slot, int zone);
    void SetSlotSound(int slot, const TSlotSound& sound);
    void SetBankSlot(int slot, const TBankSlot& row);
    // How many slots are loaded (0..kSlots) and whether program and bank
    // changes choose among them.
    void SetSlots(int count, bool bank);
    // Changes whenever the slot is loaded afresh or the engine unloads: a
    // loader that keeps what it loaded knows whether it is still there.
    UInt32 SlotLoad(int slot) const { return slotLoad[slot]; }
    // The sample a zone holds, empty when none. While a load runs, its data
    // may still be on their way (the zone's data pointer is set when they are).
    const TSampleRef& ZoneSample(int slot, int zone) const { return slotSamples[slot][zone]; }
    // What the outermost StRenderGate does when it ends, before it opens:
    // every loaded slot's key/velocity layer map precomputed, so that a
    // program change in the render call copies it; the streamed zones' files
    // checked to open (the I/O worker opens them as voices need them) and
    // the voices' rings made. DeleteStreams (Unload calls it)
    // stops every stream and gives all back.
    void PrepareLayerMaps();
    void PrepareStreams() noexcept;
    void DeleteStreams() noexcept;
    // The constructor's tables of curves: sine, envelope, pan, velocity and
    // amplitude.
    void init_sintable();
    void EnvMap();
    void PanMap();
    void VelMap();
    void AmpMap();

    // ======== Control thread, after the outermost StRenderGate has ended ========
    // The streamed files that PrepareStreams could not open (their zones play
    // what is in memory only), and those the I/O worker could not open since
    // (their notes go silent past what is in memory), each handed over once,
    // for the loader or the application to report.
    std::vector<TStreamOpenFailure> TakeStreamOpenFailures() noexcept;

    // ======== I/O completions ========
    // None of the members: the I/O worker reaches only the voices' rings
    // (StreamRing.h: the render call publishes how far each voice played, the
    // worker how far it filled) and the streamed files it opens for them
    // (StreamFiles.h), and the sample store's helper threads only
    // the sample blocks; the control thread points zones at the blocks once
    // they are made (PointZoneAtData).

    // ======== Tables, in the engine's documented order ========
    // Plain tables: written by the control thread under the render gate and
    // by the render call; read by the render call. Atomics: flags and
    // settings that any thread may read and write; the render call reads
    // each once per call.
    FILE* debugLog;
    UInt8 noteSlot[kMidiChannels][kKeys][kVelocities][kMaxLayers];
    UInt16 noteZone[kMidiChannels][kKeys][kVelocities][kMaxLayers];
    SInt8 noteLayers[kMidiChannels][kKeys][kVelocities];
    // The records below have member defaults; the unions keep the constructor
    // from writing them, so their pages stay untouched until a load.
    TSlotTuning slotTuning[kSlots];
    DorvuMIDIPacket midiRing[kRingSlots];
    UInt32 ringRead;
    UInt8 slotTrack[kSlots];
    UInt8 ampTableOld[256];
    UInt8 ampTableNew[256];
    // Each curve's 4097 entries and one more, 0: the vector control reads an
    // entry as the low half of the word from it on.
    UInt16 envCurveCosine[4097 + 1];
    UInt16 envCurveDb[4097 + 1];
    UInt8 panCurveSine[128];
    UInt8 panCurveLog[128];
    std::atomic<UInt32> voiceLimit;  // 1..64; any value may be written, the renderer clamps
    std::atomic<SInt8> headroom;     // 0..4 in use; the renderer clamps the shift to 0..31
    UInt8 channelBank[kMidiChannels];
    union { FilterPacket slotFilter[kSlots]; };
    union { LFOPacket slotLFO[kSlots]; };
    SInt8 slotVelAmpMod[kSlots];
    SInt8 slotBalanceMod[kSlots];
    UInt8 slotNewCurves[kSlots];
    UInt8 slotOutput[kSlots];
    UInt8 slotLevel[kSlots];
    UInt8 slotPan[kSlots];
    UInt8 slotPatch[kSlots];
    UInt8 slotBank[kSlots];
    UInt8 channelVolumeSet[kMidiChannels];
    UInt8 channelPanSet[kMidiChannels];
    std::atomic<UInt8> ready;
    std::atomic<UInt8> midiOverflowError;
    std::atomic<UInt8> streamBufferError;
    std::atomic<UInt8> recordWriteError;
    std::atomic<UInt8> recordArmed;
    std::atomic<UInt8> recordRunning;
    std::atomic<UInt8> recordFlush;
    std::atomic<UInt8> recordWaitForStart;
    std::atomic<UInt8> lastNoteKey;
    UInt16 zoneCount[kSlots];
    TZone* slotZones[kSlots];  // zoneCount[s] zones each; null when none
    std::atomic<UInt8> bankMode;
    UInt16 slotCount;  // 0..256: a bank may fill every slot
    std::atomic<UInt8> streamFromDisk;
    float outputRate;

    // Voice and channel state (one entry per voice unless stated).
    UInt8 voiceSlot[kVoices];
    SInt16 voiceZone[kVoices];
    UInt16 voiceBytes[kVoices];
    TStreamRing* voiceStream[kVoices];  // the voice's ring while its tape plays
    SInt8 voiceChannels[kVoices];
    SInt16 envStage[kVoices];
    SInt32 envLevel[kVoices];
    std::atomic<SInt16> ringWrite;  // one value: the slot written last, -1 when empty
    UInt8 voiceChannel[kVoices];
    UInt8 voiceKey[kVoices];
    UInt8 channelVolume[kMidiChannels];
    UInt8 channelPan[kMidiChannels];
    UInt8 channelExpression[kMidiChannels];
    UInt16 channelBend[kMidiChannels];
    UInt8 channelBreath[kMidiChannels];
    UInt8 channelMod[kMidiChannels];
    UInt8 channelSustain[kMidiChannels];
    UInt8 voiceHeld[kVoices];
    UInt32 voicePos[kVoices];
    UInt64 voicePos64[kVoices];
    UInt32 voiceStep[kVoices];
    UInt8 voiceGain[kVoices][2];
    UInt8 voiceVelocity[kVoices];
    SInt32 envCounter[kVoices];
    UInt8 voiceReleased[kVoices];
    UInt8 voiceLooping[kVoices];
    UInt8 voiceStereo[kVoices];
    UInt32 voiceLoopStart[kVoices];
    UInt32 voiceLoopEnd[kVoices];
    UInt32 voiceLastFrame[kVoices];
    UInt64 voiceLoopStart64[kVoices];
    UInt64 voiceLoopEnd64[kVoices];
    UInt64 voiceLastFrame64[kVoices];
    float voiceRate[kVoices];
    SInt16 voiceRoot[kVoices];  // signed: a transposed root key may lie below 0
    Ptr voiceData[kVoices];
    UInt32 blockCounter;  // one value
    UInt32 voiceStartBlock[kVoices];
    SInt32 scratchLeft[kBlockFrames];
    SInt32 scratchRight[kBlockFrames];
    UInt32 voiceRampGain[kVoices][2];
    SInt32 voiceLastOut[kVoices][2];
    UInt8 velocityCurves[201][256];
    CNewLowPass* voiceFilter[kVoices][2];
    SInt8 voiceOutput[kVoices];
    UInt32 lfoCounter[kVoices];
    std::atomic<UInt8> noteMemory;
    SInt32 filterCounter[kVoices];
    float sineTable[65536];
    float lfoValue[kVoices];
    float lfoStep[kVoices];

    // ======== State of this implementation ========
    TRenderGate renderGate;
    TStreamService* streams;
    // The voices' filters' coefficients and histories (voiceFilter's lanes),
    // made with the engine: the render loads and stores them sixteen at a time.
    TFilterGroup* filterGroups;
    UInt32 voiceFrames[kVoices];      // frames since note-on: envelope time for any slice length
    float lfoRate[kVoices];           // LFO change per frame towards the next 32-frame knot
    UInt8 voiceEnded[kVoices];        // a one-shot sample ran out: nothing revives the voice
    UInt8 voiceStreamDenied[kVoices]; // no tape can play for it: do not try again
    UInt32 voiceResident[kVoices];    // frames of the zone held in memory
    // Tape frame t of the voice's stream holds its frame t + origin on the
    // current pass through the loop (modulo 2^64); each pass moves it back
    // by the loop's streamed frames.
    UInt64 voiceTapeOrigin[kVoices];
    TSlotLayerMap* slotLayerMap[kSlots];
    TRenderWork* renderWork;
    float filterGainTable[201];         // 10^(g / 100) for the filter gain words -100..100
    // Each slot's sample references, one per zone, and the room made for its
    // zones; what SlotLoad reports.
    TSampleRef* slotSamples[kSlots];
    UInt16 zoneCapacity[kSlots];
    UInt32 slotLoad[kSlots];
    UInt32 loadCounter;
    // Within one drain, a voice's gains, step and filter settings are computed
    // once, after the last message that changes them: by voice (note-ons) and
    // by channel (controllers, bend). Nothing in the drain reads them.
    UInt64 pendingGains, pendingSteps, pendingFilters;
    UInt16 channelPendingGains, channelPendingSteps, channelPendingFilters;

private:
    bool CatchVoice(int voice) const;
    void StartVoice(int channel, int key, int velocity, int layer);
    int ChooseVoice() const;
    void NoteOff(int channel, int key);
    void ReleaseVoice(int voice);
    void HandleController(int channel, int controller, int value);
    void ApplyMessage(const DorvuMIDIPacket& packet);
    void ComputePendingVoiceSettings(int limit);
    void ResetChannel(int channel);
    void RetireStream(int voice);
    UInt64 NextTapeFrame(int voice) const;
    void ClearZoneData();
    void ReleaseSlot(int slot);
    void BuildLayerMap(int slot, TSlotLayerMap& map) const;
};

// Holds the engine's render gate closed around a load or any other rewrite
// of its tables; when the outermost scope ends, the program-change layer maps
// are prepared again before the render may use the tables.
class StRenderGate {
public:
    explicit StRenderGate(CDRE* engine);
    ~StRenderGate();
    StRenderGate(const StRenderGate&) = delete;
    StRenderGate& operator=(const StRenderGate&) = delete;

private:
    CDRE* mEngine;
};
