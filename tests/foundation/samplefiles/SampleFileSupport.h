// Helpers for the sample-file tests: a temporary folder, byte builders for
// hand-made chunk files, the failures a reader reported, and files written and
// decoded by libsndfile.
#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

#include "foundation/samplefiles/SampleFileFailures.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/MacTypes.h"

namespace sftest {

using Bytes = std::vector<UInt8>;

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    std::string Path(const std::string& name) const { return folder + "/" + name; }
    FSSpec Spec(const std::string& name) const;

private:
    std::string folder;
};

// Frees a handle when it goes out of scope.
struct HandleHolder {
    Handle h = nullptr;
    ~HandleHolder();
};
Bytes HandleBytes(Handle h);
Handle NewHandleWith(const Bytes& bytes);
// A four-character code from a C string of at least four characters.
OSType Code(const char* fourChars);

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);
// Runs a shell command; its exit status (0 on success).
int Run(const std::string& command);

// Appends fixed-width fields.
struct ByteWriter {
    Bytes bytes;
    ByteWriter& BE16(UInt16 v);
    ByteWriter& BE32(UInt32 v);
    ByteWriter& LE16(UInt16 v);
    ByteWriter& LE32(UInt32 v);
    ByteWriter& Tag(const char* fourChars);
    ByteWriter& Raw(const Bytes& more);
    ByteWriter& Fill(std::size_t count, UInt8 value = 0);
};

// A chunk: id, size (big- or little-endian), data, and a pad byte after odd data.
Bytes Chunk(const char* id, const Bytes& data, bool bigEndian = true);
// A chunk whose size field says 'storedSize', whatever the data are.
Bytes ChunkWithSize(const char* id, UInt32 storedSize, const Bytes& data, bool bigEndian = true);
// 'FORM' of the form type around the chunks.
Bytes FormFile(const char* formType, const std::vector<Bytes>& chunks);
// 'RIFF' (or 'RIFX' when big-endian) of the form type around the chunks.
Bytes RiffFile(const char* formType, const std::vector<Bytes>& chunks, bool bigEndian = false);

// The failures a reader reports from now on (none kept before are counted):
// the text of each, its code after it when it has one, one a line, as the
// user would be shown them.
class ReportedFailures {
public:
    explicit ReportedFailures(SampleFileFailures& failures);
    const std::string& Text();
    // Expects the message among the failures reported, or none at all for "".
    void Expect(const char* message);

private:
    SampleFileFailures& failures;
    std::string text;
};

// What a libsndfile writer makes.
struct SndFileRecipe {
    int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    int channels = 1;
    int rate = 44100;
    int frames = 1000;
    bool withInstrument = false;
    int baseNote = 60;
    int loopStart = 0;
    int loopEnd = 0;
};
// Writes deterministic full-range samples; false when libsndfile refuses.
bool WriteWithSndfile(const std::string& path, const SndFileRecipe& recipe);
// Makes a file with libsndfile (maker "sndfile") or with a shell command whose %s
// is the path; false when that fails.
bool MakeForeignFile(const std::string& path, const char* maker, const SndFileRecipe& recipe);
// libsndfile's decode as left-aligned 32-bit samples, interleaved.
std::vector<int> DecodeWithSndfile(const std::string& path, int* channels = nullptr);

enum class SampleCoding { SignedBigEndian, SignedLittleEndian, Unsigned8 };
// Samples as stored (bits/8 bytes each) turned into left-aligned 32-bit values.
std::vector<int> LeftAligned(Handle data, int bits, SampleCoding coding);

}  // namespace sftest
