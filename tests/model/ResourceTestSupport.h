// Checks of the resources a document wrote, in the current resource file.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/Resources.h"

namespace modeltest {

inline std::string ResourceName(Handle resource) {
    Str255 name{};
    ResID id = 0;
    ResType type = 0;
    GetResInfo(resource, &id, &type, name);
    return TextOf(name);
}

// Resource type/id is there under name, size bytes long, holding bytes.
// Call through ASSERT_NO_FATAL_FAILURE to stop at a missing one.
inline void ExpectResource(ResType type, ResID id, const std::string& name, std::size_t size,
                           const std::vector<UInt8>& bytes) {
    Handle h = Get1Resource(type, id);
    ASSERT_NE(h, nullptr) << name;
    EXPECT_EQ(ResourceName(h), name);
    ASSERT_EQ(static_cast<std::size_t>(GetHandleSize(h)), size) << name;
    EXPECT_EQ(std::vector<UInt8>(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + size), bytes)
        << name;
}

}  // namespace modeltest
