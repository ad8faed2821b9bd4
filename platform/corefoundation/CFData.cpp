/*
 * Immutable byte buffers. A Data object copies the caller's bytes into its own vector at creation,
 * and each accessor reads that vector after checking that the reference carries the data type ID.
 */
#include <cstring>
#include <vector>

#include "CFData.h"
#include "CFObject.h"

namespace cf {

class Data final : public Object {
public:
    Data(const UInt8* bytes, std::size_t length)
        : Object(kDataTypeID, OperationsOf<Data>()), mBytes(bytes, bytes + length) {}
    const std::vector<UInt8>& Bytes() const { return mBytes; }
    bool EqualTo(const Data& other) const { return mBytes == other.mBytes; }
    // Hashing by length keeps equal objects at equal hashes, since equal byte vectors have the
    // same size.
    CFHashCode HashValue() const { return mBytes.size(); }

private:
    std::vector<UInt8> mBytes;
};

namespace {


const Data* AsData(CFDataRef ref) { return Cast<Data>(ref, kDataTypeID); }

}  // namespace
}  // namespace cf

CFTypeID CFDataGetTypeID() { return cf::kDataTypeID; }

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
    if (length < 0 || (bytes == nullptr && length != 0)) return nullptr;
    static const UInt8 none = 0;
    // A zero length allows null bytes, so the range constructor is given the address of a local
    // byte and copies nothing.
    auto* made = new cf::Data(length == 0 ? &none : bytes, static_cast<std::size_t>(length));
    return reinterpret_cast<CFDataRef>(static_cast<const cf::Object*>(made));
}

CFIndex CFDataGetLength(CFDataRef data) {
    const cf::Data* d = cf::AsData(data);
    return d ? static_cast<CFIndex>(d->Bytes().size()) : 0;
}

const UInt8* CFDataGetBytePtr(CFDataRef data) {
    const cf::Data* d = cf::AsData(data);
    return d && !d->Bytes().empty() ? d->Bytes().data() : nullptr;
}

void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer) {
    const cf::Data* d = cf::AsData(data);
    if (d == nullptr || buffer == nullptr || range.location < 0 || range.length <= 0) return;
    auto size = static_cast<CFIndex>(d->Bytes().size());
    // The check is written as a subtraction so that location plus length cannot overflow. For
    // example, size 10, location 8 and length 3 gives 3 > 2, and nothing is copied.
    if (range.location > size || range.length > size - range.location) return;
    std::memcpy(buffer, d->Bytes().data() + range.location, static_cast<std::size_t>(range.length));
}
