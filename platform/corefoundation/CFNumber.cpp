/*
 * Numbers that hold either a 64-bit signed integer or a double, chosen by the constructor.
 * CFNumberCreate reads the caller's value at the width its type names and widens it.
 * CFNumberGetValue narrows the value back to the requested type, always writes a result, and
 * returns whether the conversion was exact. IntegerWidth maps each type to the width that drives
 * both directions.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "CFNumber.h"
#include "CFObject.h"

namespace cf {

class Number final : public Object {
public:
    explicit Number(SInt64 v) : Object(kNumberTypeID, OperationsOf<Number>()), mIsFloat(false), mInteger(v) {}
    explicit Number(double v) : Object(kNumberTypeID, OperationsOf<Number>()), mIsFloat(true), mFloat(v) {}
    bool IsFloat() const { return mIsFloat; }
    SInt64 Integer() const { return mInteger; }
    double Float() const { return mFloat; }
    bool EqualTo(const Number& o) const {
        double a = mIsFloat ? mFloat : static_cast<double>(mInteger);
        double b = o.mIsFloat ? o.mFloat : static_cast<double>(o.mInteger);
        // Two integers compare exactly. If either side is a float, both are compared as doubles,
        // so integer 3 equals 3.0, while integers 2^53 and 2^53+1, which are equal as doubles,
        // stay unequal.
        return mIsFloat || o.mIsFloat ? a == b : mInteger == o.mInteger;
    }
    CFHashCode HashValue() const {
        // A float hashes as its truncated integer, so 3.0 and integer 3, which compare equal, hash
        // alike.
        return mIsFloat ? static_cast<CFHashCode>(static_cast<SInt64>(mFloat)) : static_cast<CFHashCode>(mInteger);
    }

private:
    bool mIsFloat;
    SInt64 mInteger = 0;
    double mFloat = 0;
};

namespace {


const Number* AsNumber(CFNumberRef ref) { return Cast<Number>(ref, kNumberTypeID); }

// Byte width of an integer type, 0 for floating-point types, -1 for unknown ones.
int IntegerWidth(CFNumberType type) {
    switch (type) {
    case kCFNumberSInt8Type: case kCFNumberCharType: return 1;
    case kCFNumberSInt16Type: case kCFNumberShortType: return 2;
    case kCFNumberSInt32Type: case kCFNumberIntType: return 4;
    case kCFNumberSInt64Type: case kCFNumberLongType: case kCFNumberLongLongType: return 8;
    case kCFNumberFloat32Type: case kCFNumberFloat64Type: case kCFNumberFloatType: case kCFNumberDoubleType: return 0;
    }
    return -1;
}

bool IsSinglePrecision(CFNumberType type) { return type == kCFNumberFloat32Type || type == kCFNumberFloatType; }

template <class T>
bool StoreInteger(SInt64 v, void* out) {
    T cut = static_cast<T>(v);
    std::memcpy(out, &cut, sizeof cut);
    // Reports whether the value survived the cut; for example, 300 stored as SInt8 writes 44 and
    // returns false.
    return static_cast<SInt64>(cut) == v;
}

bool StoreInteger(SInt64 v, int width, void* out) {
    switch (width) {
    case 1: return StoreInteger<SInt8>(v, out);
    case 2: return StoreInteger<SInt16>(v, out);
    case 4: return StoreInteger<SInt32>(v, out);
    default: return StoreInteger<SInt64>(v, out);
    }
}

SInt64 LoadInteger(const void* in, int width) {
    switch (width) {
    case 1: { SInt8 v; std::memcpy(&v, in, 1); return v; }
    case 2: { SInt16 v; std::memcpy(&v, in, 2); return v; }
    case 4: { SInt32 v; std::memcpy(&v, in, 4); return v; }
    // Widths of 1, 2 and 4 bytes are sign-extended into 64 bits by the return.
    default: { SInt64 v; std::memcpy(&v, in, 8); return v; }
    }
}

}  // namespace
}  // namespace cf

CFTypeID CFNumberGetTypeID() { return cf::kNumberTypeID; }

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value) {
    int width = cf::IntegerWidth(type);
    if (value == nullptr || width < 0) return nullptr;
    cf::Number* made;
    if (width > 0) {
        // Using memcpy reads the caller's value whatever its alignment.
        made = new cf::Number(cf::LoadInteger(value, width));
    } else if (cf::IsSinglePrecision(type)) {
        float f;
        std::memcpy(&f, value, sizeof f);
        made = new cf::Number(static_cast<double>(f));
    } else {
        double d;
        std::memcpy(&d, value, sizeof d);
        made = new cf::Number(d);
    }
    return reinterpret_cast<CFNumberRef>(static_cast<const cf::Object*>(made));
}

CFNumberType CFNumberGetType(CFNumberRef number) {
    const cf::Number* n = cf::AsNumber(number);
    // Reports only the stored form, not the type the number was created with. A null or non-number
    // reference answers kCFNumberSInt64Type.
    return n && n->IsFloat() ? kCFNumberFloat64Type : kCFNumberSInt64Type;
}

Boolean CFNumberIsFloatType(CFNumberRef number) {
    const cf::Number* n = cf::AsNumber(number);
    return n != nullptr && n->IsFloat();
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value) {
    const cf::Number* n = cf::AsNumber(number);
    int width = cf::IntegerWidth(type);
    if (n == nullptr || value == nullptr || width < 0) return false;
    if (width > 0) {
        if (!n->IsFloat()) return cf::StoreInteger(n->Integer(), width, value);
        double d = n->Float();
        // Out of range or not a number: store 0 and report the loss.
        bool inRange = std::isfinite(d) && d >= -9.2e18 && d <= 9.2e18;
        SInt64 cut = inRange ? static_cast<SInt64>(d) : 0;
        bool exact = cf::StoreInteger(cut, width, value);
        return inRange && exact && static_cast<double>(cut) == d;
    }
    double d = n->IsFloat() ? n->Float() : static_cast<double>(n->Integer());
    // An integer counts as exact when it comes back unchanged from the double; 2^53+1 becomes 2^53
    // and reports false.
    bool exact = n->IsFloat() || (d >= -9.2e18 && d <= 9.2e18 && static_cast<SInt64>(d) == n->Integer());
    if (cf::IsSinglePrecision(type)) {
        bool fits = std::isnan(d) || std::fabs(d) <= std::numeric_limits<float>::max() || std::isinf(d);
        // A finite value beyond float range becomes infinity of the same sign and is reported as
        // inexact. NaN is stored as NaN and counts as exact.
        float f = fits ? static_cast<float>(d) : (d > 0 ? std::numeric_limits<float>::infinity()
                                                        : -std::numeric_limits<float>::infinity());
        std::memcpy(value, &f, sizeof f);
        return exact && fits && (std::isnan(d) || static_cast<double>(f) == d);
    }
    std::memcpy(value, &d, sizeof d);
    return exact;
}
