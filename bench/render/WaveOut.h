// A 16-bit stereo WAVE writer for the first output pair of the engine.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class WaveOut {
public:
    ~WaveOut() { Close(); }
    bool Open(const std::string& path, int rate);
    bool IsOpen() const { return mFile != nullptr; }
    // Engine samples (full scale 2^31), saturated to 16 bits.
    void Write(const std::int32_t (&pair)[2][32], int frames);
    void Close();

private:
    std::FILE* mFile = nullptr;
    std::uint32_t mDataBytes = 0;
};
