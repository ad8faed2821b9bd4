/*
 * Moves a fixed-size row record to and from the scrap under one type. Reading copies only from an
 * entry that covers the whole record.
 */
#include "model/RowClipboard.h"

#include <cstring>

#include "platform/carbon/MacMemory.h"
#include "platform/carbon/TextUtils.h"
#include "platform/powerplant/UScrap.h"

void PutRowClip(OSType type, const UInt8* record, std::size_t size) {
    UScrap::SetData(type, record, static_cast<SInt32>(size), true);
}

bool GetRowClip(OSType type, UInt8* record, std::size_t size) {
    Handle data = NewHandle(static_cast<Size>(size));
    if (data == nullptr) {
        SysBeep(1);
        return false;
    }
    const SInt32 got = UScrap::GetData(type, data);
    // Both the reported count and the handle's size must reach size; otherwise record is left
    // untouched.
    const bool whole = got >= static_cast<SInt32>(size) && GetHandleSize(data) >= static_cast<Size>(size);
    if (whole) std::memcpy(record, *data, size);
    DisposeHandle(data);
    return whole;
}
