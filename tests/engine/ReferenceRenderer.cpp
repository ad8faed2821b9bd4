#include "tests/engine/ReferenceRenderer.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/SaturatingMath.h"
#include "foundation/NumericUtils.h"

namespace enginetest {
namespace {

SInt32 ReadWord(const char* p, UInt32 bytes) {
    UInt32 w = 0;
    std::memcpy(&w, p, 4);
    const UInt32 keep = bytes >= 4 ? 0xFFFFFFFFu : ~((1u << (8 * (4 - bytes))) - 1);
    return static_cast<SInt32>(w & keep) >> 8;
}

// The bytes of a file, read once: the reference takes a streamed zone's
// frames past the resident part straight from its file.
const std::vector<char>& FileBytes(const FSSpec& file) {
    static std::map<std::string, std::vector<char>> files;
    const std::string path = FSSpecToPath(file);
    auto found = files.find(path);
    if (found == files.end()) {
        std::ifstream in(path, std::ios::binary);
        found = files.emplace(path, std::vector<char>(std::istreambuf_iterator<char>(in), {})).first;
    }
    return found->second;
}

SInt32 Sample(const CDRE& e, int v, UInt64 frame, int c, bool streaming) {
    const UInt32 bytes = e.voiceBytes[v];
    const UInt64 stride = UInt64(bytes) * UInt64(e.voiceChannels[v]);
    const TZone& zone = e.Zone(e.voiceSlot[v], e.voiceZone[v]);
    if (streaming && frame >= 65536 && zone.totalFrames > 65536) {
        const std::vector<char>& file = FileBytes(zone.file);
        const UInt64 at = zone.dataOffset + frame * stride + UInt64(c) * bytes;
        if (at + bytes > file.size()) return 0;
        char word[4] = {0, 0, 0, 0};  // the sample's bytes at the top, little-endian
        for (UInt32 i = 0; i < bytes; ++i) word[4 - bytes + i] = file[at + (zone.swap ? bytes - 1 - i : i)];
        return ReadWord(word, bytes);
    }
    if (streaming && frame >= e.voiceResident[v]) return 0;
    return ReadWord(e.voiceData[v] + frame * stride + (c + 1) * bytes, bytes);
}

float Depth(SInt32 d, SInt32 h, UInt8 wheel) {
    const float abs = static_cast<float>(d < 0 ? -SInt64(d) : SInt64(d));
    const float base = abs * (1.0f - static_cast<float>(h) / 100.0f);
    const float eff = base + static_cast<float>(wheel) / 127.0f * (abs - base);
    return d < 0 ? -eff : eff;
}

}  // namespace

void ReferenceCalcAudioBuffer(CDRE& e, SInt32 (*out)[2][32], int n) {
    std::memset(out, 0, sizeof(SInt32) * 256);
    e.TakeMidi();
    SInt64 mix[4][2][32] = {};
    const UInt32 rawLimit = e.voiceLimit;
    const int limit = rawLimit < 1 ? 1 : rawLimit > 64 ? 64 : int(rawLimit);
    const int h = e.headroom;
    const int shift = (h < 0 ? 0 : h > 27 ? 27 : h) + 4;
    const bool streaming = e.streamFromDisk != 0;

    for (int v = 0; v < limit; ++v) {
        if (e.voiceChannel[v] == 157) continue;
        const int s = e.voiceSlot[v];
        const int P = e.voiceOutput[v] >= 0 && e.voiceOutput[v] <= 3 ? e.voiceOutput[v] : 0;
        e.filterCounter[v] += n;
        if (e.voiceEnded[v]) {
            e.FreeVoice(v);
            continue;
        }
        // Envelope: stepped when the call holds a 32-frame boundary of the voice's time.
        const UInt32 into = e.voiceFrames[v] % 32;
        const bool stepEnvelope = into == 0 || into + n > 32;
        e.voiceFrames[v] += n;
        const BufferEnvelope& env = e.Zone(s, e.voiceZone[v]).envelope;
        const UInt16* curve = e.slotNewCurves[s] ? e.envCurveDb : e.envCurveCosine;
        int envGain;
        if ((env.on & 0xFF) == 0) {
            if (e.voiceReleased[v] && e.envLevel[v] == 0) {
                e.FreeVoice(v);
                continue;
            }
            e.envLevel[v] = 1;
            envGain = curve[4096];
        } else {
            if (stepEnvelope) {
                if (!e.voiceReleased[v]) {
                    while (e.envStage[v] <= 2 && e.envCounter[v] >= env.length[e.envStage[v]]) {
                        e.envStage[v]++;
                        e.envCounter[v] = 0;
                        e.envLevel[v] = env.level[e.envStage[v]] * 65536;
                    }
                    e.envCounter[v]++;
                } else {
                    e.envStage[v] = 4;
                    e.envCounter[v]++;
                }
                SInt64 level = e.envLevel[v];
                if (e.envStage[v] <= 2) level += env.increment[e.envStage[v]];
                if (e.envStage[v] == 4) level = env.increment[4] == 0 ? 0 : level + env.increment[4];
                if (e.envStage[v] == 5) level += env.increment[2];
                if (level < 0) level = 0;
                if (level > 0x7FFFFFFF) level = 0x7FFFFFFF;
                e.envLevel[v] = SInt32(level);
            }
            if (e.voiceReleased[v] && e.envLevel[v] == 0) {
                e.FreeVoice(v);
                continue;
            }
            const int index = e.envLevel[v] / 65536;
            if (index == 0) continue;
            envGain = curve[index > 4096 ? 4096 : index];
        }

        // LFO.
        e.lfoValue[v] += e.lfoStep[v];
        const LFOPacket& lfo = e.slotLFO[s];
        UInt32 pitchFactor = 256;
        int lfoGain = 4096;
        if (lfo.on) {
            const UInt64 counter = e.lfoCounter[v];
            const UInt64 knot = (counter + 31) / 32 * 32;
            if (knot < counter + n) {
                const float t = float(knot + 32) / e.outputRate;
                const float period = (100.0f / float(lfo.rate)) / 10.0f;
                const SInt64 index = SaturateToInt<SInt64>(t / period * 65536.0f) & 65535;
                if (knot == counter) {
                    e.lfoStep[v] = (e.sineTable[index] - e.lfoValue[v]) * float(n) * 0.03125f;
                    e.lfoRate[v] = (e.sineTable[index] - e.lfoValue[v]) * 0.03125f;
                } else {
                    e.lfoRate[v] = (e.sineTable[index] - e.lfoValue[v]) / float(knot + 32 - counter);
                    e.lfoStep[v] = e.lfoRate[v] * float(n);
                }
            } else {
                e.lfoStep[v] = e.lfoRate[v] * float(n);
            }
            e.lfoCounter[v] += n;
            const UInt8 wheel = e.channelMod[e.voiceChannel[v] & 15];
            if (lfo.pitchDepth != 0)
                pitchFactor = RoundSaturate<UInt32>(
                    fastpow2(Depth(lfo.pitchDepth, lfo.modWheelShare, wheel) * e.lfoValue[v] / 100.0f) * 256.0f);
            if (e.filterCounter[v] > 31 && e.slotFilter[s].on && lfo.filterDepth != 0) {
                float factor = 1.0f + Depth(lfo.filterDepth, lfo.modWheelShare, wheel) * e.lfoValue[v] / 100.0f;
                if (factor < 0.0f) factor = 0.0f;
                e.SetFilterParams(short(v), factor);
            }
            if (lfo.ampDepth != 0) {
                const float w = float(lfo.ampDepth < 0 ? -lfo.ampDepth : lfo.ampDepth) * 20.48f;
                float x = 4096.0f - w + Depth(lfo.ampDepth, lfo.modWheelShare, wheel) * e.lfoValue[v] / 100.0f * w;
                if (x < 0.0f) x = 0.0f;
                if (x > 4096.0f) x = 4096.0f;
                lfoGain = curve[int(x)];
            }
        }

        // Gains and their ramps.
        UInt32 g[2][32];
        for (int side = 0; side < 2; ++side) {
            const UInt32 C = e.voiceRampGain[v][side];
            const UInt32 T = UInt32(e.voiceGain[v][side]) * UInt32(envGain) * UInt32(lfoGain);
            for (int i = 0; i < n; ++i) {
                if (n == 1)
                    g[side][i] = T >> 20;
                else if (T >= C)
                    g[side][i] = (C + i * ((T - C) / (n - 1))) >> 20;
                else
                    g[side][i] = (C - i * ((C - T) / (n - 1))) >> 20;
            }
            e.voiceRampGain[v][side] = T;
        }

        // Fetch, frame by frame.
        const bool wide = e.voiceLastFrame64[v] > kPos32LastFrame;
        const bool stereo = e.voiceStereo[v];
        const bool loop = e.voiceLooping[v];
        UInt64 pos = wide ? e.voicePos64[v] : e.voicePos[v];
        const UInt64 last = wide ? e.voiceLastFrame64[v] : e.voiceLastFrame[v];
        const UInt64 ls = wide ? e.voiceLoopStart64[v] : e.voiceLoopStart[v];
        const UInt64 le = wide ? e.voiceLoopEnd64[v] : e.voiceLoopEnd[v];
        const UInt64 wide8 = (UInt64(pitchFactor) * e.voiceStep[v]) >> 8;
        const UInt64 inc = wide8 > 0xFFFFFFFFu ? 0xFFFFFFFFu : wide8;
        int produced = 0;
        UInt64 partner = 0;
        for (int i = 0; i < n; ++i) {
            const UInt64 f = pos >> 12;
            const UInt32 frac = UInt32(pos & 4095);
            if (loop)
                partner = f >= le ? ls : f + 1;
            else
                partner = f >= last ? last : f + 1;
            for (int c = 0; c < (stereo ? 2 : 1); ++c) {
                const SInt64 s0 = Sample(e, v, f, c, streaming);
                const SInt64 s1 = Sample(e, v, partner, c, streaming);
                const SInt32 value = SInt32(((s0 << 8) + ((s1 - s0) >> 4) * SInt64(frac)) >> 8);
                (c == 0 ? e.scratchLeft : e.scratchRight)[i] = value;
            }
            produced = i + 1;
            const UInt64 before = pos;
            pos = wide ? pos + inc : UInt64(UInt32(pos + inc));
            if (loop) {
                while ((pos >> 12) > le) pos -= (le - ls + 1) * 4096;
            } else if (pos > last * 4096 || pos < before) {
                e.voiceReleased[v] = 1;
                e.envLevel[v] = 0;
                e.voiceEnded[v] = 1;
                break;
            }
        }
        if (wide)
            e.voicePos64[v] = pos;
        else
            e.voicePos[v] = UInt32(pos);

        if (e.slotFilter[s].on) {
            e.voiceFilter[v][0]->getSamplesFP(e.scratchLeft, produced);
            if (stereo) e.voiceFilter[v][1]->getSamplesFP(e.scratchRight, produced);
        }
        SInt64 lastL = 0, lastR = 0;
        for (int i = 0; i < produced; ++i) {
            lastL = SInt64(e.scratchLeft[i] >> shift) * g[0][i];
            lastR = SInt64((stereo ? e.scratchRight : e.scratchLeft)[i] >> shift) * g[1][i];
            mix[P][0][i] += lastL;
            mix[P][1][i] += lastR;
        }
        e.voiceLastOut[v][0] = produced == n ? SaturateToInt32(lastL) : 0;
        e.voiceLastOut[v][1] = produced == n ? SaturateToInt32(lastR) : 0;
    }
    for (int p = 0; p < 4; ++p)
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < n; ++i) out[p][side][i] = SaturateToInt32(mix[p][side][i]);
}

}  // namespace enginetest
