// Loading an instrument into an engine slot: each valid row's sample (from
// the process-wide sample store, which reads each file once), one zone per
// row, the note map under a MIDI channel, and the slot's records. Everything
// is written while the engine's render gate is closed, so a running render
// never sees half-written tables.
#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/CDRE.h"
#include "foundation/samplefiles/CAIFF.h"
#include "foundation/samplefiles/CSDII.h"
#include "foundation/samplefiles/CWave.h"
#include "foundation/windows/CError.h"
#include "model/DRInst.h"
#include "model/EngineLoad.h"
#include "model/LoadProgress.h"
#include "model/SampleFileAlerts.h"
#include "model/SampleFileCheck.h"
#include "model/SampleFills.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/MacMemory.h"

namespace {

constexpr UInt32 kStreamFrames = kResidentStreamFrames;
constexpr UInt32 kNoFrameLimit = 2147483647;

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
        CSDII sdii(file, ShowSampleFileFailure);
        SInt16 bits = 0;
        ThrowIfOSErr_(sdii.GetSampleBits(&bits));
        facts = {0, bits, sdii.bigEndianData != 0};
    } else if (resNum == kResNumAIFF) {
        CAIFF aiff(file, ShowSampleFileFailure);
        SInt16 bits = 0;
        UInt32 compression = 0;
        ThrowIfOSErr_(aiff.GetSampleBits(&bits));
        ThrowIfOSErr_(aiff.GetDataOffset(&facts.dataOffset));
        ThrowIfOSErr_(aiff.GetCompression(&compression));
        facts.bits = bits;
        facts.bigEndian = IsBigEndianAIFFCompression(compression);
    } else if (resNum == kResNumWAVE) {
        CWave wave(file, ShowSampleFileFailure);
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
    StEngineLoad load(engine);  // a streamed file that will not open is reported at its end
    mChannel = static_cast<UInt8>(channel);
    engine->streamFromDisk = stream ? 1 : 0;
    const UInt32 frameLimit = stream ? kStreamFrames : kNoFrameLimit;
    const int rows = GetNumRows();

    if (loadSamples) {
        engine->InstallZones(slot, rows);
        StSampleFills fills;  // frames read on the store's helper threads meanwhile
        LoadProgress progress(showProgress, rows);
        for (int r = 0; r < kMaxRows; ++r) mLoaded[r] = LoadedZone{};
        for (int r = 0; r < rows; ++r) {
            if (ValidLine(r)) {
                if (!LoadRowSample(slot, r, frameLimit, stream)) return false;
            }
            progress.SetValue(r + 1);
        }
        if (!fills.Finish()) return false;
    } else {
        // The samples stay; rows added since the load get empty zones.
        engine->InstallZones(slot, rows, true);
    }

    EnterZones(slot, channel, transpose);
    engine->SetSlots(1, false);
    return true;
}

Boolean DRInst::LoadRowSample(int slot, int r, UInt32 frameLimit, Boolean stream) {
    CDRE* const engine = mEngine;
    const RowFields& row = mRows[r];
    StHeldErrors oneAlert(StHeldErrors::Shown::Together);  // the reader's reason and the row's failure show together
    bool readFailed = false;
    const TSampleStore::Loader load = [&](TSampleBlock& block) {
        if (!ReadSample(row.resNum, row.file, frameLimit, block, true)) {
            readFailed = true;
            return false;
        }
        // The rest of a longer sample streams from its file.
        if (stream && block.facts.totalFrames > kStreamFrames) {
            StreamFacts facts;
            if (!QueryStream(row.resNum, row.file, facts)) return false;
            block.facts.dataOffset = static_cast<UInt32>(facts.dataOffset);
            block.facts.bigEndian = facts.bigEndian ? 1 : 0;
        }
        return true;
    };
    // Every row, slot and engine that asks for the same file in the same
    // form shares one copy; a file the store cannot identify is read for
    // this zone alone (its reader says what is wrong with it).
    TSampleKey key;
    TSampleRef sample;
    if (StSampleFills::KeyOf(row.file, row.resNum, frameLimit, &key)) {
        sample = TSampleStore::Shared().Acquire(key, load);
    } else {
        TSampleBlock block;
        if (load(block)) sample = TSampleStore::Adopt(std::move(block));
        DisposeHandle(block.block);
    }
    if (!sample) {
        if (readFailed) CError::DoError("Error loading sample "_p, row.file.name);
        return false;
    }
    engine->SetZoneSample(slot, r, sample, row.file);
    StSampleFills::Add(engine, slot, r, sample, row.file);
    const TSampleFacts& facts = sample.Facts();
    mLoaded[r] = LoadedZone{true, facts.rootKey, facts.loopStart, facts.loopEnd, slot, engine->SlotLoad(slot)};
    return true;
}

Boolean DRInst::StillLoaded(int slot, int row) const {
    const LoadedZone& loaded = mLoaded[row];
    return loaded.hasData && loaded.slot == slot && loaded.load == mEngine->SlotLoad(slot) &&
           row < mEngine->zoneCount[slot] && mEngine->ZoneSample(slot, row);
}

void DRInst::EnterZones(int slot, int channel, int transpose) {
    CDRE* const engine = mEngine;
    const int rows = GetNumRows();
    const EnvelopePacket& envelopes = mEnvelope->envelopes;
    for (int r = 0; r < rows; ++r) {
        const RowFields& row = mRows[r];
        const int lo = std::max(1, row.loKey - transpose);
        const int hi = std::min(127, row.hiKey - transpose);
        // Only a zone whose sample this instrument loaded, and the engine
        // still holds, may be played.
        if (!ValidLine(r) || !StillLoaded(slot, r) || lo > hi) {
            engine->SetZoneRange(slot, r, 0, 0, 0, 0);
            continue;
        }
        engine->SetZoneRange(slot, r, lo, hi, row.minVel, row.maxVel);
        if (channel >= 1 && channel <= 16) engine->MapZone(channel - 1, slot, r);

        // The loader's own root key and loop, moved once by transpose and offsets.
        const LoadedZone& loaded = mLoaded[r];
        TZoneSound sound;
        sound.rootKey = static_cast<SInt16>((row.pitch != 0 ? row.pitch : loaded.rootKey) - transpose);
        sound.pan = static_cast<UInt8>(row.pan);
        sound.group = static_cast<UInt8>(row.group);
        sound.level = row.level;
        if (row.loopOn == 0 || !Offset(loaded.loopStart, row.loopStart, sound.loopStart) ||
            !Offset(loaded.loopEnd, row.loopEnd, sound.loopEnd)) {
            sound.loopStart = sound.loopEnd = 0;
        }
        TimeToBuffer(envelopes.oneForAll ? envelopes.global : envelopes.rows[r], &sound.envelope);
        engine->SetZoneSound(slot, r, sound);
    }
    TSlotSound sound;
    sound.track = mTrack;
    sound.tuning = *mTuning;
    sound.filter = *mFilter;
    sound.lfo = *mLFO;
    sound.velocityAmpMod = static_cast<SInt8>(mEnvelope->velocityAmpMod);
    sound.balanceAmpMod = static_cast<SInt8>(mEnvelope->balanceAmpMod);
    sound.newCurves = mEnvelope->newCurves;
    engine->SetSlotSound(slot, sound);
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
