/*
 * Keeps a process-wide list of registered bundles and answers lookups by identifier or by the main
 * flag. Each Bundle is immortal, so retain and release leave it alone. The Registry is a
 * function-local static that owns each bundle and destroys it, with its identifier string, when
 * the static is torn down. Registration and every lookup take the registry's mutex. The same mutex
 * guards each bundle's mapRegistered flag, so the resource table reaches RegisterBuiltInResources
 * at most once.
 */
#include <mutex>
#include <string>
#include <vector>

#include "CFBundle.h"
#include "CFObject.h"
#include "CFStringInternal.h"

namespace cf {

class Bundle final : public Object {
public:
    Bundle(CFStringRef identifier, const CFBundleRegistration& r)
        : Object(kBundleTypeID, OperationsOf<Bundle>()), mIdentifier(identifier), mRegistration(r) {
        MakeImmortal();
    }
    CFStringRef Identifier() const { return mIdentifier; }
    bool EqualTo(const Bundle& other) const { return this == &other; }
    // Identity is the object itself: two bundles are equal only when they are the same pointer,
    // and the address serves as the hash.
    CFHashCode HashValue() const { return reinterpret_cast<CFHashCode>(this); }
    const CFBundleRegistration& Registration() const { return mRegistration; }
    bool mapRegistered = false;  // guarded by the registry's mutex

private:
    CFStringRef mIdentifier;
    CFBundleRegistration mRegistration;
};

namespace {


// Bundles live until this binary is unloaded (a plug-in) or the process ends.
struct Registry {
    std::mutex mutex;
    std::vector<Bundle*> bundles;
    ~Registry() {
        for (Bundle* b : bundles) {
            CFRelease(b->Identifier());
            b->DestroyImmortal();
        }
    }
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

Bundle* AsBundle(CFBundleRef ref) { return const_cast<Bundle*>(Cast<Bundle>(ref, kBundleTypeID)); }
// References point at the Object base, which is what Cast and the CF functions expect.
CFBundleRef AsRef(Bundle* bundle) { return reinterpret_cast<CFBundleRef>(static_cast<Object*>(bundle)); }

}  // namespace
}  // namespace cf

CFTypeID CFBundleGetTypeID() { return cf::kBundleTypeID; }

CFBundleRef CFBundleRegister(const CFBundleRegistration& registration) {
    if (registration.identifier == nullptr) return nullptr;
    // The identifier is compared as text. Registering the same identifier again returns the first
    // bundle, and the new registration record is dropped.
    CFStringRef identifier = CFStringCreateWithCString(nullptr, registration.identifier, kCFStringEncodingUTF8);
    if (identifier == nullptr) return nullptr;
    auto& registry = cf::TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (cf::Bundle* b : registry.bundles) {
        if (CFEqual(b->Identifier(), identifier)) {
            CFRelease(identifier);
            return cf::AsRef(b);
        }
    }
    // The new bundle takes over the string's reference, which the registry's destructor releases.
    auto* bundle = new cf::Bundle(identifier, registration);
    registry.bundles.push_back(bundle);
    return cf::AsRef(bundle);
}

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID) {
    if (bundleID == nullptr) return nullptr;
    auto& registry = cf::TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (cf::Bundle* b : registry.bundles)
        if (CFEqual(b->Identifier(), bundleID)) return cf::AsRef(b);
    return nullptr;
}

CFBundleRef CFBundleGetMainBundle() {
    auto& registry = cf::TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (cf::Bundle* b : registry.bundles)
        if (b->Registration().isMain) return cf::AsRef(b);
    return nullptr;
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle) {
    cf::Bundle* b = cf::AsBundle(bundle);
    return b ? b->Identifier() : nullptr;
}

UInt32 CFBundleGetVersionNumber(CFBundleRef bundle) {
    cf::Bundle* b = cf::AsBundle(bundle);
    return b ? b->Registration().version : 0;
}

CFBundleRefNum CFBundleOpenBundleResourceMap(CFBundleRef bundle) {
    cf::Bundle* b = cf::AsBundle(bundle);
    if (b == nullptr) return -1;
    {
        std::lock_guard lock(cf::TheRegistry().mutex);
        const CFBundleRegistration& r = b->Registration();
        // The flag is set even when there is no table, so a later open never registers one for
        // this bundle.
        if (!b->mapRegistered && r.resources != nullptr && r.resourceCount > 0)
            RegisterBuiltInResources(r.resources, r.resourceCount);
        b->mapRegistered = true;
    }
    SInt16 refNum = BuiltInResFile();
    UseResFile(refNum);
    return refNum;
}

void CFBundleCloseBundleResourceMap(CFBundleRef, CFBundleRefNum) {}
