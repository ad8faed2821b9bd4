// Loading an instrument into an engine slot: each valid row's sample (shared
// between rows that name the same file), one zone per row, the note map under
// a MIDI channel, and the slot's records. Everything is written while the
// engine's render gate is closed, so a running render never sees half-written
// tables.
#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/CDRE.h"
#include "foundation/CError.h"
#include "foundation/samplefiles/CAIFF.h"
#include "foundation/samplefiles/CSDII.h"
#include "foundation/samplefiles/CWave.h"
#include "model/DRInst.h"
#include "model/LoadProgress.h"
#include "platform/carbon/LException.h"

#if DORVU_DOCUMENTS

namespace {

constexpr UInt32 kStreamFrames = kResidentStreamFrames;
constexpr UInt32 kNoFrameLimit = 2147483647;

bool SameFile(const FSSpec& a, const FSSpec& b) {
    return a.vRefNum == b.vRefNum && a.parID == b.parID &&
           std::memcmp(a.name, b.name, static_cast<std::size_t>(a.name[0]) + 1) == 0;
}

// A loop point moved by a row's offset; false when it leaves the sample's range.
bool Offset(UInt32 point, SInt32 offset, UInt32& out) {
    const SInt64 moved = static_cast<SInt64>(point) + offset;
    if (moved < 0 || moved > std::numeric_limits<UInt32>::max()) return false;
    out = static_cast<UInt32>(moved);
    return true;
}

// What a streamed zone needs of its file: where the samples start, their
// width, and whether they are big-endian.
struct StreamFacts {
    UInt64 dataOffset = 0;
    int bits = 0;
    bool bigEndian = false;
};

// False (with the message shown) when the zone cannot be streamed.
bool QueryStream(SInt16 resNum, const FSSpec& file, StreamFacts& facts) {
    if (resNum == kResNumSDII) {
        CSDII sdii(file);
        SInt16 bits = 0;
        ThrowIfOSErr_(sdii.GetSampleBits(&bits));
        facts = {0, bits, sdii.bigEndianData != 0};
    } else if (resNum == kResNumAIFF) {
        CAIFF aiff(file);
        SInt16 bits = 0;
        ThrowIfOSErr_(aiff.GetSampleBits(&bits));
        ThrowIfOSErr_(aiff.GetDataOffset(&facts.dataOffset));
        facts.bits = bits;
        facts.bigEndian = true;
    } else if (resNum == kResNumWAVE) {
        CWave wave(file);
        ThrowIfOSErr_(wave.CheckFile());
        ThrowIfOSErr_(wave.GetDataOffset(&facts.dataOffset));
        facts.bits = wave.GetSampleBits();
        facts.bigEndian = wave.bigEndianData != 0;
    } else {
        CError::DoError("Stream from disk function can only be used with AIFF and SDII files"_p);
        return false;
    }
    if ((facts.bits != 16 && facts.bits != 24 && facts.bits != 32) ||
        facts.dataOffset > std::numeric_limits<UInt32>::max()) {
        CError::DoError("Stream from disk function can only be used with 16, 24 or 32-bit samples"_p);
        return false;
    }
    return true;
}

}  // namespace

Boolean DRInst::LoadInst(int slot, int channel, Boolean loadSamples, int transpose,
                         Boolean showProgress, Boolean stream) {
    CDRE* const engine = mEngine;
    if (engine == nullptr) return false;  // an instrument made only to be read or saved
    StRenderGate gate(engine);
    mChannel = static_cast<UInt8>(channel);
    engine->streamFromDisk = stream ? 1 : 0;
    const UInt32 frameLimit = stream ? kStreamFrames : kNoFrameLimit;
    const int rows = GetNumRows();

    if (loadSamples) {
        LoadProgress progress(showProgress, rows);
        for (int r = 0; r < kMaxRows; ++r) mLoaded[r] = LoadedZone{};
        for (int r = 0; r < rows; ++r) {
            if (ValidLine(r)) {
                if (!LoadRowSample(slot, r, frameLimit, stream)) return false;
            }
            progress.SetValue(r + 1);
        }
    }

    EnterZones(slot, channel, transpose);
    engine->bankMode = 0;
    engine->slotCount = 1;
    return true;
}

Boolean DRInst::LoadRowSample(int slot, int r, UInt32 frameLimit, Boolean stream) {
    CDRE* const engine = mEngine;
    const RowFields& row = mRows[r];
    // An earlier row with the same file and kind lends its sample.
    for (int q = 0; q < r; ++q) {
        if (mLoaded[q].hasData && ValidLine(q) && mRows[q].resNum == row.resNum &&
            SameFile(mRows[q].file, row.file)) {
            engine->zoneSample[slot][r] = engine->zoneSample[slot][q];
            engine->zoneFile[slot][r] = engine->zoneFile[slot][q];
            engine->zoneDataOffset[slot][r] = engine->zoneDataOffset[slot][q];
            engine->zoneFrames[slot][r] = engine->zoneFrames[slot][q];
            engine->zoneSwap[slot][r] = engine->zoneSwap[slot][q];
            mLoaded[r] = mLoaded[q];
            return true;
        }
    }
    UInt32 total = 0;
    if (!LoadSample(slot, r, row.file, frameLimit, &total)) {
        CError::DoError("Error loading sample "_p, row.file.name);
        return false;
    }
    engine->zoneFrames[slot][r] = total;
    if (stream && total > kStreamFrames) {
        StreamFacts facts;
        if (!QueryStream(row.resNum, row.file, facts)) return false;
        engine->zoneFile[slot][r] = row.file;
        engine->zoneDataOffset[slot][r] = static_cast<UInt32>(facts.dataOffset);
        engine->zoneSwap[slot][r] = facts.bigEndian ? 1 : 0;
    }
    const ZoneSampleInfo& info = engine->zoneSample[slot][r];
    mLoaded[r] = LoadedZone{true, info.rootKey, info.loopStart, info.loopEnd, slot, r, engine->zoneData[slot][r]};
    return true;
}

Boolean DRInst::StillLoaded(int slot, int row) const {
    const LoadedZone& loaded = mLoaded[row];
    return loaded.hasData && loaded.slot == slot && loaded.block != nullptr &&
           mEngine->zoneData[slot][loaded.owner] == loaded.block;
}

void DRInst::EnterZones(int slot, int channel, int transpose) {
    CDRE* const engine = mEngine;
    const int rows = GetNumRows();
    const EnvelopePacket& envelopes = mEnvelope->envelopes;
    engine->zoneCount[slot] = static_cast<UInt16>(rows);
    for (int r = 0; r < rows; ++r) {
        const RowFields& row = mRows[r];
        const int lo = std::max(1, row.loKey - transpose);
        const int hi = std::min(127, row.hiKey - transpose);
        // Only a zone whose sample this instrument loaded, and the engine
        // still holds, may be played.
        if (!ValidLine(r) || !StillLoaded(slot, r) || lo > hi) {
            engine->zoneLoKey[slot][r] = engine->zoneHiKey[slot][r] = 0;
            engine->zoneLoVel[slot][r] = engine->zoneHiVel[slot][r] = 0;
            continue;
        }
        engine->zoneLoKey[slot][r] = static_cast<SInt8>(lo);
        engine->zoneHiKey[slot][r] = static_cast<SInt8>(hi);
        engine->zoneLoVel[slot][r] = row.minVel;
        engine->zoneHiVel[slot][r] = row.maxVel;
        if (channel >= 1 && channel <= 16) {
            for (int k = lo; k <= hi; ++k) {
                for (int v = row.minVel; v <= row.maxVel; ++v) {
                    SInt8& layers = engine->noteLayers[channel - 1][k][v];
                    if (layers >= kMaxLayers) continue;  // a fifth layer is dropped
                    engine->noteSlot[channel - 1][k][v][layers] = static_cast<UInt8>(slot);
                    engine->noteZone[channel - 1][k][v][layers] = static_cast<UInt16>(r);
                    ++layers;
                }
            }
        }

        // The loader's own root key and loop, moved once by transpose and offsets.
        ZoneSampleInfo& info = engine->zoneSample[slot][r];
        const LoadedZone& loaded = mLoaded[r];
        info.rootKey = static_cast<SInt16>((row.pitch != 0 ? row.pitch : loaded.rootKey) - transpose);
        info.pan = static_cast<UInt8>(row.pan);
        info.group = static_cast<UInt8>(row.group);
        info.level = row.level;
        UInt32 start = 0, end = 0;
        if (row.loopOn == 0 || !Offset(loaded.loopStart, row.loopStart, start) ||
            !Offset(loaded.loopEnd, row.loopEnd, end)) {
            start = end = 0;
        }
        info.loopStart = start;
        info.loopEnd = end;
        TimeToBuffer(envelopes.oneForAll ? envelopes.global : envelopes.rows[r],
                     &engine->zoneEnvelope[slot][r]);
    }
    engine->slotNewCurves[slot] = mEnvelope->newCurves;
    engine->slotTrack[slot] = mTrack;
    engine->slotTuning[slot] = *mTuning;
    engine->slotFilter[slot] = *mFilter;
    engine->slotLFO[slot] = *mLFO;
    engine->slotVelAmpMod[slot] = static_cast<SInt8>(mEnvelope->velocityAmpMod);
    engine->slotBalanceMod[slot] = static_cast<SInt8>(mEnvelope->balanceAmpMod);
}

void DRInst::TimeToBuffer(const TimeEnvelope& env, BufferEnvelope* out) const {
    *out = BufferEnvelope{};
    out->on = env.on;
    if (env.on == 0) {
        for (auto& level : out->level) level = 4096;
        return;
    }
    const SInt32 sustain = std::clamp<SInt32>(env.sustain, 0, 100);
    const SInt32 levels[6] = {0, 4096, 4096, sustain * 4096 / 100, 4096, 0};
    const SInt32 times[5] = {env.attack, env.hold, env.decay, env.fourth, env.release};
    const double rate = mEngine->outputRate;
    for (int i = 0; i < 6; ++i) out->level[i] = levels[i];
    for (int i = 0; i < 5; ++i) {
        // In double precision and clamped, so that no time can overflow the conversion.
        const double blocks = std::clamp(static_cast<double>(times[i]) * rate * 0.03125 / 100.0, 0.0,
                                         static_cast<double>(std::numeric_limits<SInt32>::max()));
        const SInt32 length = static_cast<SInt32>(blocks);
        out->length[i] = length;
        out->increment[i] = length == 0 ? 0 : ((levels[i + 1] - levels[i]) * 65536) / length;
    }
}

#endif  // DORVU_DOCUMENTS
