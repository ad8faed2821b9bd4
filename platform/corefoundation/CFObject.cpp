/*
 * Reference counting and type-erased equality and hashing behind CFRetain, CFRelease, CFEqual and
 * CFHash. Each call dispatches through the operations table the object carries.
 */
#include "CFObject.h"

namespace cf {

void Object::Retain() const {
    if (!mImmortal) mRefs.fetch_add(1, std::memory_order_relaxed);
}

void Object::Release() const {
    if (mImmortal) return;
    // Acquire-release ordering makes other threads' earlier writes visible to whichever thread
    // drops the last reference and destroys the object.
    if (mRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) mOperations->destroy(this);
}

}  // namespace cf

CFTypeRef CFRetain(CFTypeRef object) {
    if (object == nullptr) return nullptr;
    cf::AsObject(object)->Retain();
    return object;
}

void CFRelease(CFTypeRef object) {
    if (object != nullptr) cf::AsObject(object)->Release();
}

CFIndex CFGetRetainCount(CFTypeRef object) {
    return object == nullptr ? 0 : cf::AsObject(object)->RetainCount();
}

CFTypeID CFGetTypeID(CFTypeRef object) {
    return object == nullptr ? 0 : cf::AsObject(object)->Type();
}

Boolean CFEqual(CFTypeRef a, CFTypeRef b) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    const cf::Object& x = *cf::AsObject(a);
    const cf::Object& y = *cf::AsObject(b);
    // The type check comes first because the equal operation assumes both objects have the same
    // type.
    return x.Type() == y.Type() && x.Equals(y);
}

CFHashCode CFHash(CFTypeRef object) {
    return object == nullptr ? 0 : cf::AsObject(object)->Hash();
}
