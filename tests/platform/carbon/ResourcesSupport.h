// Helpers for Resource Manager tests: resources from byte strings and back.
#pragma once

#include <string>
#include <vector>

#include "platform/carbon/MacMemory.h"
#include "platform/carbon/Resources.h"

inline Handle HandleWith(const std::string& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    if (!bytes.empty()) BlockMoveData(bytes.data(), *h, Size(bytes.size()));
    return h;
}

inline std::string BytesOf(Handle h) {
    if (!h) return "<null>";
    return std::string(*h, *h + GetHandleSize(h));
}

inline std::string NameOf(Handle h) {
    Str255 name{};
    GetResInfo(h, nullptr, nullptr, name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// Adds a resource to the current file and lets go of it.
inline OSErr AddBytes(ResType type, ResID id, ConstStr255Param name, const std::string& bytes) {
    Handle h = HandleWith(bytes);
    AddResource(h, type, id, name);
    OSErr err = ResError();
    if (err == noErr)
        ReleaseResource(h);
    else
        DisposeHandle(h);
    return err;
}
