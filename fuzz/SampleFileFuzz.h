// Shared by the fuzz targets of file readers: the input goes to a real file in
// a private temporary folder, so that each reader is exercised through the
// File and Resource Managers exactly as it is used. Files are only a means
// here, so they are kept cheap: in memory where there is a memory file
// system, never flushed to disk one by one, and any alert shown goes to a host
// that only records them (the readers themselves show none: they keep their
// failures, which the targets drop).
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
#include "platform/host/headless/HeadlessHost.h"

namespace fuzzfiles {

// Where the files go: a memory file system when there is one.
inline std::filesystem::path ScratchRoot() {
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec)) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

// Made on first use and removed at exit; kept alive until then on purpose.
// From then on no written file is flushed to disk on its own.
inline const std::string& Folder() {
    static const std::string* folder = [] {
        static StDeferredFlush* const neverFlushed = new StDeferredFlush;  // the scratch files need no flush
        (void)neverFlushed;
        auto* made = new std::string((ScratchRoot() / "dorvufuzz-XXXXXX").string());
        if (::mkdtemp(made->data()) == nullptr) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folder, ignored);
        });
        return made;
    }();
    return *folder;
}

// A host that only records the alerts and answers every chooser with a
// cancel; its records go at each call, so that they never pile up.
inline void QuietAlerts() {
    static PP::HeadlessHost* host = new PP::HeadlessHost;
    host->ClearRecords();
}

inline void WriteBytes(const std::string& path, const UInt8* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// Writes the data fork of "name" (and removes any sidecar) and gives its spec.
inline FSSpec WriteFile(const char* name, const UInt8* data, std::size_t size) {
    QuietAlerts();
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
