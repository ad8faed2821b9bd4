/*
 * Writes a 16-bit stereo PCM WAVE file. Open queues a 44-byte header with both sizes zero; Write
 * appends little-endian samples to mPending and counts data bytes; Flush writes the buffer once it
 * holds 64 KB. Close writes the rest, then seeks back to fill in the two sizes. Any failed write
 * or seek sets mFailed, which Close reports.
 */
#include "WaveOut.h"

namespace {

constexpr std::size_t kFlushBytes = 64 * 1024;

void Put16(std::vector<unsigned char>& out, std::uint16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

void PutText(std::vector<unsigned char>& out, const char* text) {
    while (*text) out.push_back(static_cast<unsigned char>(*text++));
}

}  // namespace

bool WaveOut::Open(const std::string& path, int rate) {
    mFile = std::fopen(path.c_str(), "wb");
    if (!mFile) return false;
    mPending.clear();
    mPending.reserve(kFlushBytes + 256);
    mDataBytes = 0;
    mFailed = false;
    PutText(mPending, "RIFF");
    Put32(mPending, 0);  // sizes are filled in by Close
    PutText(mPending, "WAVEfmt ");
    Put32(mPending, 16);
    Put16(mPending, 1);  // PCM
    Put16(mPending, 2);
    Put32(mPending, static_cast<std::uint32_t>(rate));
    // Byte rate is rate times 4 bytes per frame (two channels of two bytes), so 44100 Hz gives
    // 176400.
    Put32(mPending, static_cast<std::uint32_t>(rate) * 4);
    Put16(mPending, 4);
    Put16(mPending, 16);
    PutText(mPending, "data");
    Put32(mPending, 0);
    return true;
}

void WaveOut::Write(const std::int32_t (&pair)[2][kBlockFrames], int frames) {
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            // Keeps the top 16 bits of the 32-bit engine sample: 0x7FFF0000 becomes 32767.
            std::int32_t s = pair[c][i] >> 16;
            if (s > 32767) s = 32767;
            if (s < -32768) s = -32768;
            Put16(mPending, static_cast<std::uint16_t>(s));
        }
    }
    mDataBytes += static_cast<std::uint32_t>(frames) * 4;
    if (mPending.size() >= kFlushBytes) Flush();
}

void WaveOut::Flush() {
    if (!mPending.empty() && std::fwrite(mPending.data(), 1, mPending.size(), mFile) != mPending.size())
        mFailed = true;
    mPending.clear();
}

bool WaveOut::Close() {
    // Without an open file it only reports the flag, so the destructor's Close after an explicit
    // one does nothing more.
    if (!mFile) return !mFailed;
    Flush();
    std::vector<unsigned char> size;
    // The RIFF size counts everything after its first 8 bytes: 1000 frames give 4000 data bytes
    // and 4036 here.
    Put32(size, 36 + mDataBytes);
    if (std::fseek(mFile, 4, SEEK_SET) != 0 || std::fwrite(size.data(), 1, 4, mFile) != 4) mFailed = true;
    size.clear();
    Put32(size, mDataBytes);
    // Offset 40 is the size field of the data chunk, after the 36 header bytes and the "data" tag.
    if (std::fseek(mFile, 40, SEEK_SET) != 0 || std::fwrite(size.data(), 1, 4, mFile) != 4) mFailed = true;
    if (std::fclose(mFile) != 0) mFailed = true;
    mFile = nullptr;
    return !mFailed;
}
