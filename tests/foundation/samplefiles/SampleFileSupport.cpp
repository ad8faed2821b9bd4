/*
 * Helpers shared by the sample-file tests. TempFolder makes a fresh folder under the system temp
 * directory, deletes it with its contents on destruction, and maps names to paths and specs.
 * ByteWriter builds bytes in either byte order. ChunkWithSize, Chunk, FormFile and RiffFile
 * assemble chunks and FORM, RIFF or RIFX containers from them. ReportedFailures drains a reader's
 * failure list into text for checks. MakeForeignFile, WriteWithSndfile, DecodeWithSndfile and
 * LeftAligned make files with libsndfile or a shell command, decode them with libsndfile, and turn
 * sample handles into comparable ints.
 */
#include "SampleFileSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/carbon/Endian.h"
#include "platform/carbon/MacMemory.h"

namespace sftest {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "samplefiles-XXXXXX").string();
    // mkdtemp replaces XXXXXX inside pattern's own buffer, so on success pattern holds the created
    // path. On failure folder stays empty and the destructor removes nothing.
    folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
    if (folder.empty()) ADD_FAILURE() << "no temporary folder";
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

FSSpec TempFolder::Spec(const std::string& name) const {
    FSSpec spec;
    // A failed conversion is recorded as a test failure, but the spec is still returned.
    EXPECT_EQ(FSSpecFromPath(Path(name), &spec), noErr) << name;
    return spec;
}

HandleHolder::~HandleHolder() { DisposeHandle(h); }

// A null handle gives an empty vector, which is what refused reads are compared with.
Bytes HandleBytes(Handle h) {
    if (h == nullptr) return {};
    return Bytes(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
}

Handle NewHandleWith(const Bytes& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    // The copy is skipped when allocation failed or there is nothing to copy.
    if (h && !bytes.empty()) BlockMoveData(bytes.data(), *h, Size(bytes.size()));
    return h;
}

OSType Code(const char* fourChars) {
    // The four characters are read as a big-endian 32-bit value, so "NONE" compares equal to the
    // stored four-character code.
    return endian::LoadBE32(fourChars);
}

Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

int Run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    // Output is discarded; -1 means the shell could not be run, otherwise the command's exit
    // status is returned.
    return status == -1 ? -1 : WEXITSTATUS(status);
}

// High byte first, and BE32 writes its high half first: 0x12345678 becomes 12 34 56 78, while LE32
// gives 78 56 34 12.
ByteWriter& ByteWriter::BE16(UInt16 v) {
    bytes.push_back(UInt8(v >> 8));
    bytes.push_back(UInt8(v));
    return *this;
}
ByteWriter& ByteWriter::BE32(UInt32 v) { return BE16(UInt16(v >> 16)).BE16(UInt16(v)); }
ByteWriter& ByteWriter::LE16(UInt16 v) {
    bytes.push_back(UInt8(v));
    bytes.push_back(UInt8(v >> 8));
    return *this;
}
ByteWriter& ByteWriter::LE32(UInt32 v) { return LE16(UInt16(v)).LE16(UInt16(v >> 16)); }
// Exactly four characters are copied, never a terminator.
ByteWriter& ByteWriter::Tag(const char* fourChars) {
    bytes.insert(bytes.end(), fourChars, fourChars + 4);
    return *this;
}
ByteWriter& ByteWriter::Raw(const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
}
ByteWriter& ByteWriter::Fill(std::size_t count, UInt8 value) {
    bytes.insert(bytes.end(), count, value);
    return *this;
}

// Stores whatever size it is given and adds no pad byte, so tests can write sizes that disagree
// with the data.
Bytes ChunkWithSize(const char* id, UInt32 storedSize, const Bytes& data, bool bigEndian) {
    ByteWriter w;
    w.Tag(id);
    if (bigEndian)
        w.BE32(storedSize);
    else
        w.LE32(storedSize);
    w.Raw(data);
    return w.bytes;
}

// The stored size counts only the data; an odd length gets a trailing zero. Three data bytes give
// a header of size 3 and 12 bytes in all.
Bytes Chunk(const char* id, const Bytes& data, bool bigEndian) {
    Bytes chunk = ChunkWithSize(id, UInt32(data.size()), data, bigEndian);
    if (data.size() & 1) chunk.push_back(0);
    return chunk;
}

namespace {
// The container's size covers its 4-byte form type as well as every chunk.
Bytes Container(const char* id, const char* formType, const std::vector<Bytes>& chunks, bool bigEndian) {
    ByteWriter body;
    body.Tag(formType);
    for (const Bytes& c : chunks) body.Raw(c);
    return ChunkWithSize(id, UInt32(body.bytes.size()), body.bytes, bigEndian);
}
}  // namespace

Bytes FormFile(const char* formType, const std::vector<Bytes>& chunks) {
    return Container("FORM", formType, chunks, true);
}

// RIFX is chosen exactly when the sizes are written big-endian.
Bytes RiffFile(const char* formType, const std::vector<Bytes>& chunks, bool bigEndian) {
    return Container(bigEndian ? "RIFX" : "RIFF", formType, chunks, bigEndian);
}

// Take() at construction discards earlier failures, so only those reported afterwards are seen.
ReportedFailures::ReportedFailures(SampleFileFailures& reported) : failures(reported) { failures.Take(); }

// Each call drains new failures and appends them, so the text keeps earlier lines. Each line is
// the message, a space and the code when one is present, then a newline.
const std::string& ReportedFailures::Text() {
    for (const SampleFileFailure& failure : failures.Take()) {
        text += failure.text;
        if (failure.code) {
            text += ' ';
            text += std::to_string(*failure.code);
        }
        text += "\n";
    }
    return text;
}

// An empty message means no failure may have been reported; otherwise the message only has to
// appear somewhere in the text.
void ReportedFailures::Expect(const char* message) {
    if (*message)
        EXPECT_NE(Text().find(message), std::string::npos) << Text();
    else
        EXPECT_EQ(Text(), "");
}

bool MakeForeignFile(const std::string& path, const char* maker, const SndFileRecipe& recipe) {
    if (std::string(maker) == "sndfile") return WriteWithSndfile(path, recipe);
    char command[512];
    // The maker is a format with one %s for the path; a command longer than the buffer is cut to
    // fit.
    std::snprintf(command, sizeof command, maker, path.c_str());
    return Run(command) == 0;
}

bool WriteWithSndfile(const std::string& path, const SndFileRecipe& recipe) {
    SF_INFO info{};
    info.samplerate = recipe.rate;
    info.channels = recipe.channels;
    info.format = recipe.format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) return false;
    if (recipe.withInstrument) {
        SF_INSTRUMENT instrument{};
        instrument.basenote = static_cast<char>(recipe.baseNote);
        instrument.velocity_hi = 127;
        instrument.key_hi = 127;
        instrument.loop_count = 1;
        instrument.loops[0].mode = SF_LOOP_FORWARD;
        instrument.loops[0].start = static_cast<unsigned>(recipe.loopStart);
        instrument.loops[0].end = static_cast<unsigned>(recipe.loopEnd);
        instrument.loops[0].count = 0;
        // Only when the recipe asks for one: a single forward loop over the recipe's start and
        // end.
        sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof instrument);
    }
    // A fixed pseudo-random walk over the whole range, different per channel.
    std::vector<int> samples(std::size_t(recipe.frames) * recipe.channels);
    UInt32 state = 12345;
    for (int& s : samples) {
        // Arithmetic wraps modulo 2^32, so the stored ints span the whole signed range and every
        // bit of a sample is exercised.
        state = state * 1664525u + 1013904223u;
        s = static_cast<int>(state);
    }
    const sf_count_t written = sf_writef_int(file, samples.data(), recipe.frames);
    sf_close(file);
    // Success means every frame was written; the file is closed either way.
    return written == recipe.frames;
}

std::vector<int> DecodeWithSndfile(const std::string& path, int* channels) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // An unopenable file gives an empty vector and leaves *channels untouched.
    if (file == nullptr) return {};
    std::vector<int> samples(std::size_t(info.frames) * info.channels);
    sf_readf_int(file, samples.data(), info.frames);
    sf_close(file);
    if (channels) *channels = info.channels;
    return samples;
}

// Each sample takes bits / 8 bytes, put together most significant first (reversed for
// little-endian), then shifted so its top bit lands in bit 31. 16-bit 0x1122 becomes 0x11220000.
// Trailing bytes shorter than one sample are dropped.
std::vector<int> LeftAligned(Handle data, int bits, SampleCoding coding) {
    std::vector<int> samples;
    if (data == nullptr) return samples;
    const int bytes = bits / 8;
    const auto* p = reinterpret_cast<const UInt8*>(*data);
    const Size size = GetHandleSize(data);
    for (Size at = 0; at + bytes <= size; at += bytes) {
        UInt32 v = 0;
        for (int i = 0; i < bytes; ++i) {
            const int index = coding == SampleCoding::SignedLittleEndian ? bytes - 1 - i : i;
            v = (v << 8) | p[at + index];
        }
        v <<= 32 - bits;
        // Flipping the top bit turns unsigned 8-bit into signed: the midpoint 0x80 becomes
        // 0x80000000, then 0.
        if (coding == SampleCoding::Unsigned8) v ^= 0x80000000u;
        samples.push_back(static_cast<int>(v));
    }
    return samples;
}

}  // namespace sftest
