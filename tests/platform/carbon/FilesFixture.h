// A fresh temporary folder per test, registered with the File Manager.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/carbon/Files.h"

// Each test gets its own folder, made by SetUp and removed with all its contents by TearDown, so
// no test sees another's files; Spec, PathOf and the byte helpers all join a name onto that
// folder.
class CarbonFilesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the six trailing X characters in place, so the pattern must be a
        // writable array, and the folder's name is read back from it afterwards.
        char pattern[] = "/tmp/dorvu-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        dirID = DirIDForPath(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    FSSpec Spec(const std::string& name) const {
        FSSpec spec;
        // Tests take specs of names that do not exist yet, so this must succeed before the file is
        // made; a failure is only an EXPECT, so the test carries on.
        EXPECT_EQ(FSSpecFromPath(folder + "/" + name, &spec), noErr);
        return spec;
    }
    std::string PathOf(const std::string& name) const { return folder + "/" + name; }
    void WriteBytes(const std::string& name, const std::vector<UInt8>& bytes) const {
        // The temporary stream truncates any existing file and is closed at the end of the
        // statement, so the bytes are on disk before the next line runs.
        std::ofstream(PathOf(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<UInt8> ReadBytes(const std::string& name) const {
        std::ifstream in(PathOf(name), std::ios::binary);
        // A missing file gives a failed stream and so an empty vector, not an error.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(PathOf(name)); }

    std::string folder;
    SInt32 dirID = 0;
};
