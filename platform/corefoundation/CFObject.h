// The common base of every Core Foundation object of ours (internal).
//
// A host and a plug-in each carry a copy of this layer and hand objects to
// each other (a unit's saved state, for one). So objects carry their own
// table of operations, made by the code that created them, instead of C++
// virtual functions whose type identity differs from one binary to another.
#pragma once

#include <atomic>

#include "CFBase.h"

namespace cf {

enum TypeID : CFTypeID {
    kStringTypeID = 7,
    kDictionaryTypeID = 18,
    kDataTypeID = 20,
    kNumberTypeID = 22,
    kBundleTypeID = 31,
};

class Object {
public:
    struct Operations {
        void (*destroy)(const Object* object);
        bool (*equal)(const Object& a, const Object& b);  // both of the same type
        CFHashCode (*hash)(const Object& object);
    };

    Object(CFTypeID type, const Operations* operations) : mType(type), mOperations(operations) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    CFTypeID Type() const { return mType; }
    bool Equals(const Object& other) const { return mOperations->equal(*this, other); }
    CFHashCode Hash() const { return mOperations->hash(*this); }

    void Retain() const;
    void Release() const;
    CFIndex RetainCount() const { return mRefs.load(std::memory_order_relaxed); }
    // Objects that live as long as their registry (constant strings, bundles)
    // ignore retain and release; the registry destroys them when its binary
    // is unloaded or the process ends.
    void MakeImmortal() { mImmortal = true; }
    void DestroyImmortal() const { mOperations->destroy(this); }

protected:
    ~Object() = default;  // objects go through Release

private:
    CFTypeID mType;
    const Operations* mOperations;
    mutable std::atomic<CFIndex> mRefs{1};
    bool mImmortal = false;
};

// The operations of a concrete type T, which provides
// `bool EqualTo(const T&) const` and `CFHashCode HashValue() const`.
template <class T>
const Object::Operations* OperationsOf() {
    static const Object::Operations operations{
        [](const Object* o) { delete static_cast<const T*>(o); },
        [](const Object& a, const Object& b) { return static_cast<const T&>(a).EqualTo(static_cast<const T&>(b)); },
        [](const Object& o) { return static_cast<const T&>(o).HashValue(); },
    };
    return &operations;
}

inline const Object* AsObject(CFTypeRef ref) { return static_cast<const Object*>(ref); }

// The object behind a reference when it has the expected type, else null.
template <class T>
const T* Cast(CFTypeRef ref, CFTypeID type) {
    if (ref == nullptr || AsObject(ref)->Type() != type) return nullptr;
    return static_cast<const T*>(AsObject(ref));
}

}  // namespace cf
