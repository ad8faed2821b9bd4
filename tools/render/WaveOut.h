// A 16-bit stereo WAVE writer for the first output pair of the engine. The
// frames are gathered in memory and written 64 KB at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/SystemLimits.h"

class WaveOut {
public:
    ~WaveOut() { Close(); }
    bool Open(const std::string& path, int rate);
    bool IsOpen() const { return mFile != nullptr; }
    // Engine samples (full scale 2^31), saturated to 16 bits.
    void Write(const std::int32_t (&pair)[2][kBlockFrames], int frames);
    // Writes what is gathered and the sizes; false when any write failed.
    bool Close();

private:
    void Flush();

    std::FILE* mFile = nullptr;
    std::uint32_t mDataBytes = 0;
    std::vector<unsigned char> mPending;
    bool mFailed = false;
};
