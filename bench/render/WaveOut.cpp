/*
 * Writes a 16-bit stereo PCM WAVE file: Open writes a 44-byte header whose two size fields are
 * zero, Write appends interleaved little-endian frames, and Close seeks back to fill in both sizes
 * from mDataBytes before closing. Write needs a successful Open first; a second Close returns at
 * once because mFile is then null.
 */
#include "WaveOut.h"

namespace {

// Low byte first, as WAVE requires: 0x1234 is written as 0x34, 0x12.
void Put16(std::FILE* f, std::uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

void Put32(std::FILE* f, std::uint32_t v) {
    Put16(f, static_cast<std::uint16_t>(v));
    Put16(f, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

bool WaveOut::Open(const std::string& path, int rate) {
    mFile = std::fopen(path.c_str(), "wb");
    if (!mFile) return false;
    std::fwrite("RIFF", 1, 4, mFile);
    Put32(mFile, 0);  // sizes are filled in by Close
    std::fwrite("WAVEfmt ", 1, 8, mFile);
    Put32(mFile, 16);
    Put16(mFile, 1);  // PCM
    Put16(mFile, 2);
    Put32(mFile, static_cast<std::uint32_t>(rate));
    // Byte rate is rate × 2 channels × 2 bytes, so 44100 gives 176400; the 4 after it is bytes per
    // frame.
    Put32(mFile, static_cast<std::uint32_t>(rate) * 4);
    Put16(mFile, 4);
    Put16(mFile, 16);
    std::fwrite("data", 1, 4, mFile);
    Put32(mFile, 0);
    return true;
}

void WaveOut::Write(const std::int32_t (&pair)[2][32], int frames) {
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            // Keeps the top 16 bits of a sample whose full scale is 2^31.
            std::int32_t s = pair[c][i] >> 16;
            if (s > 32767) s = 32767;
            if (s < -32768) s = -32768;
            Put16(mFile, static_cast<std::uint16_t>(s));
        }
    }
    mDataBytes += static_cast<std::uint32_t>(frames) * 4;
}

void WaveOut::Close() {
    if (!mFile) return;
    std::fseek(mFile, 4, SEEK_SET);
    // The RIFF size is the file length less 8; the data chunk's size sits at offset 40.
    Put32(mFile, 36 + mDataBytes);
    std::fseek(mFile, 40, SEEK_SET);
    Put32(mFile, mDataBytes);
    std::fclose(mFile);
    mFile = nullptr;
}
