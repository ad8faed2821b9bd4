// The common base of every Core Foundation object of ours (internal).
#pragma once

#include <atomic>

#include "CFBase.h"

namespace cf {

enum TypeID : CFTypeID {
    kStringTypeID = 7,
    kDataTypeID = 20,
    kNumberTypeID = 22,
    kDictionaryTypeID = 18,
    kBundleTypeID = 31,
};

class Object {
public:
    explicit Object(CFTypeID type) : mType(type) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    CFTypeID Type() const { return mType; }
    virtual bool Equals(const Object& other) const { return this == &other; }
    virtual CFHashCode Hash() const { return reinterpret_cast<CFHashCode>(this); }

    void Retain() const;
    void Release() const;
    CFIndex RetainCount() const { return mRefs.load(std::memory_order_relaxed); }
    // Objects that live for the whole process (constant strings, bundles)
    // ignore retain and release.
    void MakeImmortal() { mImmortal = true; }

private:
    CFTypeID mType;
    mutable std::atomic<CFIndex> mRefs{1};
    bool mImmortal = false;
};

inline const Object* AsObject(CFTypeRef ref) { return static_cast<const Object*>(ref); }

// The object behind a reference when it has the expected type, else null.
template <class T>
const T* Cast(CFTypeRef ref, CFTypeID type) {
    if (ref == nullptr || AsObject(ref)->Type() != type) return nullptr;
    return static_cast<const T*>(AsObject(ref));
}

}  // namespace cf
