// Shared by the sample-file fuzz targets: the input goes to a real file in a
// private temporary folder, so that each reader is exercised through the File
// and Resource Managers exactly as it is used.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/ResourceFork.h"

namespace fuzzfiles {

// Made on first use and removed at exit; kept alive until then on purpose.
inline const std::string& Folder() {
    static const std::string* folder = [] {
        auto* made = new std::string((std::filesystem::temp_directory_path() / "samplefuzz-XXXXXX").string());
        if (::mkdtemp(made->data()) == nullptr) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folder, ignored);
        });
        return made;
    }();
    return *folder;
}

inline void WriteBytes(const std::string& path, const UInt8* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// Writes the data fork of "name" (and removes any sidecar) and gives its spec.
inline FSSpec WriteFile(const char* name, const UInt8* data, std::size_t size) {
    const std::string path = Folder() + "/" + name;
    WriteBytes(path, data, size);
    std::remove(SidecarPathFor(path).c_str());
    FSSpec spec;
    if (FSSpecFromPath(path, &spec) != noErr) std::abort();
    return spec;
}

// Gives "name" a resource fork holding these resources, as a bare-fork sidecar.
inline void WriteResources(const char* name, const ForkContents& contents) {
    const auto fork = BuildResourceFork(contents);
    if (!fork) return;
    WriteBytes(SidecarPathFor(Folder() + "/" + name), fork->data(), fork->size());
}

// GetSampleData's result must hold exactly the frames and channels asked for.
inline void CheckSampleData(OSErr err, Handle data, UInt64 frames, int channels, int bits) {
    if (err == noErr && (data == nullptr || UInt64(GetHandleSize(data)) != frames * channels * (bits / 8)))
        std::abort();
    if (err != noErr && data != nullptr) std::abort();
    DisposeHandle(data);
}

}  // namespace fuzzfiles
