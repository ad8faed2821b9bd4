/*
 * Keeps clipboard data by type: text goes to and comes from the host's system clipboard, and every
 * other type is held as a byte copy in a process-wide map. GetData copies into a handle that it
 * resizes, and HasData is GetData with no handle.
 */
#include "platform/powerplant/UScrap.h"

#include <cstring>
#include <map>
#include <vector>

#include "platform/carbon/MacMemory.h"
#include "platform/powerplant/Host.h"

namespace {
std::map<ResType, std::vector<UInt8>>& Store() {
    static std::map<ResType, std::vector<UInt8>> store;
    return store;
}
}  // namespace

void UScrap::ClearData() {
    Store().clear();
    // Clearing also empties the system clipboard by writing empty text to it.
    PP::GetHost().PutClipboardText(std::string());
}

void UScrap::SetData(ResType type, const void* data, SInt32 size, bool clear) {
    if (clear) ClearData();
    const auto* bytes = static_cast<const UInt8*>(data);
    // The clear has already run, so invalid input still empties the clipboard but stores nothing.
    if (size < 0 || (bytes == nullptr && size > 0)) return;
    if (type == ResType_Text) {
        PP::GetHost().PutClipboardText(std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)));
        return;
    }
    // Replaces any earlier bytes of the type. A size of 0 leaves an empty entry, which HasData
    // reports as absent.
    Store()[type].assign(bytes, bytes + size);
}

void UScrap::SetData(ResType type, Handle data, bool clear) {
    // A null handle passes a null pointer and a size of 0, so the type is stored empty.
    SetData(type, data ? *data : nullptr, data ? GetHandleSize(data) : 0, clear);
}

SInt32 UScrap::GetData(ResType type, Handle data) {
    // The bytes are copied into a local vector first, so text and stored data take the same
    // resize-and-copy path.
    std::vector<UInt8> bytes;
    if (type == ResType_Text) {
        const std::string text = GetText();
        bytes.assign(text.begin(), text.end());
    } else {
        auto it = Store().find(type);
        if (it == Store().end()) return 0;
        bytes = it->second;
    }
    const SInt32 size = static_cast<SInt32>(bytes.size());
    if (data) {
        SetHandleSize(data, size);
        // If the handle cannot be resized, the result is 0 and nothing is copied.
        if (MemError() != noErr) return 0;
        if (size > 0) std::memcpy(*data, bytes.data(), bytes.size());
    }
    return size;
}

// For text this reads the whole host clipboard just to test its length.
bool UScrap::HasData(ResType type) { return GetData(type, nullptr) > 0; }

void UScrap::SetText(const std::string& utf8, bool clear) {
    SetData(ResType_Text, utf8.data(), static_cast<SInt32>(utf8.size()), clear);
}

std::string UScrap::GetText() {
    std::string text;
    PP::GetHost().GetClipboardText(&text);
    return text;
}
