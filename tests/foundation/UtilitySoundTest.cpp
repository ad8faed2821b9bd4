// The sound-resource helpers of the utility library.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/utilities/SoundResourceHelpers.h"
#include "platform/carbon/Endian.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/Resources.h"

namespace {

// A format 2 'snd ' resource: one buffer command whose parameter is the header's offset.
std::vector<UInt8> FormatTwoSound(UInt32 headerOffset, std::size_t size) {
    std::vector<UInt8> bytes(size, 0);
    endian::StoreBE16(&bytes[0], 2);
    endian::StoreBE16(&bytes[4], 1);  // one command
    endian::StoreBE16(&bytes[6], dataOffsetFlag | bufferCmd);
    endian::StoreBE32(&bytes[10], headerOffset);
    return bytes;
}

Handle HandleOf(const std::vector<UInt8>& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    BlockMoveData(bytes.data(), *h, Size(bytes.size()));
    return h;
}

TEST(UtilitySound, HeaderAddressOrNull) {
    Handle good = HandleOf(FormatTwoSound(14, 14 + 22));
    EXPECT_EQ(MyGetSoundHeader(good), *good + 14);
    Handle lying = HandleOf(FormatTwoSound(400, 14 + 22));  // header past the bytes
    EXPECT_EQ(MyGetSoundHeader(lying), nullptr);
    EXPECT_EQ(MyGetSoundHeader(nullptr), nullptr);
    DisposeHandle(good);
    DisposeHandle(lying);
}

TEST(UtilitySound, PlayingAMissingResourceGivesTheResourceError) {
    UseResFile(BuiltInResFile());
    EXPECT_EQ(PlaySndResource(31000), resNotFound);
    EXPECT_EQ(MyDisposeSndChannel(nullptr, true), badChannel);
}

}  // namespace
