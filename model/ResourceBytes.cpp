#include "model/ResourceBytes.h"

#include <cstring>

#include "platform/carbon/MacMemory.h"
#include "platform/carbon/Resources.h"

namespace {

// Makes a resource file current for a scope.
class CurrentResFile {
public:
    explicit CurrentResFile(SInt16 refNum) : mPrevious(CurResFile()) { UseResFile(refNum); }
    ~CurrentResFile() { UseResFile(mPrevious); }
    CurrentResFile(const CurrentResFile&) = delete;
    CurrentResFile& operator=(const CurrentResFile&) = delete;

private:
    SInt16 mPrevious;
};

}  // namespace

bool GetResourceBytes(SInt16 refNum, ResType type, ResID id, std::size_t maxBytes,
                      std::vector<UInt8>& bytes) {
    bytes.clear();
    if (refNum == -1) return false;
    CurrentResFile current(refNum);
    Handle resource = Get1Resource(type, id);
    if (resource == nullptr) return false;
    const Size size = GetHandleSize(resource);
    const std::size_t count = size > 0 ? static_cast<std::size_t>(size) : 0;
    bytes.resize(count < maxBytes ? count : maxBytes);
    if (!bytes.empty() && *resource != nullptr) std::memcpy(bytes.data(), *resource, bytes.size());
    ReleaseResource(resource);
    return true;
}

OSErr PutResourceBytes(SInt16 refNum, ResType type, ResID id, ConstStr255Param name,
                       const void* bytes, std::size_t size) {
    if (refNum == -1 || bytes == nullptr) return paramErr;
    CurrentResFile current(refNum);
    Handle resource = Get1Resource(type, id);
    if (resource != nullptr) {
        SetHandleSize(resource, static_cast<Size>(size));
        if (OSErr err = MemError(); err != noErr) {
            ReleaseResource(resource);
            return err;
        }
        if (size > 0) std::memcpy(*resource, bytes, size);
        ChangedResource(resource);
    } else {
        resource = NewHandle(static_cast<Size>(size));
        if (resource == nullptr) return MemError() != noErr ? MemError() : OSErr(memFullErr);
        if (size > 0) std::memcpy(*resource, bytes, size);
        AddResource(resource, type, id, name);
        if (OSErr err = ResError(); err != noErr) {
            DisposeHandle(resource);
            return err;
        }
    }
    OSErr err = ResError();
    if (err == noErr) {
        WriteResource(resource);
        err = ResError();
    }
    ReleaseResource(resource);
    return err;
}
