// Files dropped from a file manager: the URI list FLTK hands over becomes
// 'hfs ' items with each file's spec and Finder type.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/host/fltk/FltkDrop.h"
#include "platform/powerplant/LDragAndDrop.h"

namespace {

namespace fs = std::filesystem;

// Each URI is traced through PathFromUri: file URIs with an empty host, localhost or a single
// slash, and bare absolute paths give the path with %20 decoded to a space; other schemes, a host
// without a path and relative names give an empty path; a broken escape such as %2 is kept as
// written.
TEST(FileDrops, UrisBecomePaths) {
    struct Case {
        const char* uri;
        const char* path;
    };
    for (const Case& c : {Case{"file:///tmp/Piano%20C4.aif", "/tmp/Piano C4.aif"},
                          Case{"file://localhost/tmp/a.wav", "/tmp/a.wav"}, Case{"file:/tmp/b.wav", "/tmp/b.wav"},
                          Case{"/tmp/c.wav", "/tmp/c.wav"}, Case{"http://example.org/x.aif", ""},
                          Case{"file://hostonly", ""}, Case{"relative.aif", ""}, Case{"file:///tmp/bad%2", "/tmp/bad%2"}})
        EXPECT_EQ(fltkhost::PathFromUri(c.uri), c.path) << c.uri;
}

TEST(FileDrops, EachLocalFileIsAnHfsItem) {
    const fs::path folder = fs::temp_directory_path() / ("dorvu_drop_" + std::to_string(getpid()));
    fs::create_directories(folder);
    {
        std::ofstream aiff(folder / "Piano C4.aif", std::ios::binary);
        aiff.write("FORM\0\0\0\x04" "AIFF", 12);
    }
    // The list uses CRLF line endings and a # comment line, and the space is written as %20. The
    // comment, the missing file and the http entry each yield no item, so only one is expected.
    const std::string list = "# a comment\r\nfile://" + (folder / "Piano%20C4.aif").string() +
                             "\r\nfile://" + (folder / "missing.aif").string() + "\r\nhttp://example.org/\r\n";
    const auto items = fltkhost::DropItemsFromUriList(list);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0].flavors.size(), 1u);
    EXPECT_EQ(items[0].flavors[0].type, flavorTypeHFS);
    HFSFlavor flavor;
    ASSERT_TRUE(DecodeHFSFlavor(items[0].flavors[0].data.data(), items[0].flavors[0].data.size(), &flavor));
    EXPECT_EQ(flavor.fileType, FourCC("AIFF"));
    // The spec's name is a Pascal string: its first byte holds the length and the characters
    // follow it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(flavor.fileSpec.name + 1), flavor.fileSpec.name[0]),
              "Piano C4.aif");
    fs::remove_all(folder);
}

}  // namespace
