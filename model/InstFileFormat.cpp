/*
 * Parses the instrument file's data-fork rows, builds their fields, and walks its 'FALS' alias
 * entries. Each reader keeps an offset into bytes it does not own and refuses any field that would
 * run past them.
 */
#include "model/InstFileFormat.h"

#include <cstring>

#include "platform/carbon/Aliases.h"
#include "platform/carbon/TextUtils.h"

namespace instfile {

bool DataForkReader::Text(Str255 out) {
    if (mOffset >= mSize) return false;
    const std::size_t length = mBytes[mOffset];
    // Subtracting after the offset check cannot wrap. For example, with size 5, offset 2 and
    // length 4: 5-2-1=2 < 4, so the field is refused.
    if (mSize - mOffset - 1 < length) return false;
    out[0] = static_cast<unsigned char>(length);
    std::memcpy(out + 1, mBytes + mOffset + 1, length);
    mOffset += 1 + length;
    return true;
}

bool DataForkReader::Number(SInt32& value) {
    Str255 text{};
    if (!Text(text)) return false;
    StringToNum(text, &value);
    return true;
}

bool DataForkReader::Next(DataForkRow& row) {
    // Stops at the first field that does not fit; the fields already read stay in row.
    return Text(row.name) && Number(row.resNum) && Number(row.loKey) && Number(row.hiKey);
}

void AppendText(std::vector<UInt8>& out, ConstStr255Param text) {
    out.insert(out.end(), text, text + 1 + text[0]);
}

void AppendNumber(std::vector<UInt8>& out, SInt32 value) {
    Str255 text{};
    NumToString(value, text);
    AppendText(out, text);
}

AliasWalker::Result AliasWalker::Next(AliasEntry& entry) {
    entry = AliasEntry{};
    if (mOffset >= mSize) return kEnd;
    const SInt8 nameLength = static_cast<SInt8>(mBytes[mOffset]);
    ++mOffset;
    if (nameLength <= 0) return kEntry;  // 0 and 128..255: no alias follows

    // The record's own size field (after its 4-byte user type) says how far it goes.
    constexpr std::size_t kHeaderBytes = 6;
    // A size below the six header bytes, or beyond the bytes left, is refused before the record is
    // validated or the offset moves past it.
    if (mSize - mOffset < kHeaderBytes) return kBad;
    const std::size_t size = GetAliasSizeFromPtr(mBytes + mOffset);
    if (size < kHeaderBytes || size > mSize - mOffset) return kBad;
    if (!ValidateAliasRecord(mBytes + mOffset, size)) return kBad;
    entry.alias = mBytes + mOffset;
    entry.aliasSize = size;
    mOffset += size;
    return kEntry;
}

}  // namespace instfile
