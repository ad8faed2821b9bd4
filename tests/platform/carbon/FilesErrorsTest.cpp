/*
 * Checks the error codes that the file layer's Carbon-style calls return. The cases cover reading
 * past the end, writing through a read-only reference, a second writer while one is open, bad
 * seeks, SetEOF, closed references, and a lock held by another process. It also checks the 63-byte
 * name limit, path-to-spec conversion with lexical normalisation, and saved names that would leave
 * their folder. Each test works in the fixture's temporary folder, using folder and dirID together
 * with the Spec, PathOf, WriteBytes and ReadBytes helpers.
 */
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/carbon/AppleDouble.h"
#include "platform/carbon/Files.h"
#include "tests/platform/carbon/FilesFixture.h"

using FilesErrors = CarbonFilesFixture;

TEST_F(FilesErrors, DistinctResultsForTheCommonFailures) {
    FSSpec spec = Spec("data");
    ASSERT_EQ(FSpCreate(&spec, FourCC("Drvu"), FourCC("TEXT"), 0), noErr);
    SInt16 writer = 0;
    ASSERT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &writer), noErr);
    SInt32 count = 4;
    ASSERT_EQ(FSWrite(writer, &count, "abcd"), noErr);

    SInt16 reader = 0;
    ASSERT_EQ(FSpOpenDF(&spec, fsRdPerm, &reader), noErr);
    char buffer[8] = {};
    count = 8;
    // The file holds 4 bytes, so asking for 8 gives eofErr, and count becomes the 4 bytes actually
    // read.
    EXPECT_EQ(FSRead(reader, &count, buffer), eofErr);
    EXPECT_EQ(count, 4);
    count = 1;
    // A reference opened read-only refuses writes and reports 0 bytes written.
    EXPECT_EQ(FSWrite(reader, &count, "x"), wrPermErr);
    EXPECT_EQ(count, 0);

    SInt16 secondWriter = 0;
    // A second read/write open is refused while the first writer is open; read-only opens are
    // still allowed.
    EXPECT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &secondWriter), permErr);
    FSSpec missing = Spec("missing");
    SInt16 none = 0;
    EXPECT_EQ(FSpOpenDF(&missing, fsRdPerm, &none), fnfErr);

    // Positions past the 4-byte end give eofErr, and negative positions give posErr.
    EXPECT_EQ(SetFPos(reader, fsFromStart, 5), eofErr);
    EXPECT_EQ(SetFPos(reader, fsFromStart, -1), posErr);
    EXPECT_EQ(SetFPos64(reader, 5), eofErr);
    // Counting back 1 from the logical end of 4 puts the mark at 3.
    EXPECT_EQ(SetFPos(reader, fsFromLEOF, -1), noErr);
    SInt32 mark = 0;
    EXPECT_EQ(GetFPos(reader, &mark), noErr);
    EXPECT_EQ(mark, 3);

    EXPECT_EQ(FSClose(reader), noErr);
    // Closing a reference twice gives rfNumErr.
    EXPECT_EQ(FSClose(reader), rfNumErr);
    EXPECT_EQ(FSClose(writer), noErr);
    EXPECT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &writer), noErr);  // the lock went with the close
    EXPECT_EQ(FSClose(writer), noErr);
}

TEST_F(FilesErrors, SetEOFCutsOrExtendsAndPullsTheMarkBack) {
    WriteBytes("sized", {'a', 'b', 'c', 'd', 'e', 'f'});
    FSSpec spec = Spec("sized");
    SInt16 writer = 0;
    ASSERT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &writer), noErr);
    ASSERT_EQ(SetFPos(writer, fsFromLEOF, 0), noErr);
    SInt32 eof = 0;
    EXPECT_EQ(GetEOF(writer, &eof), noErr);
    EXPECT_EQ(eof, 6);

    // Cutting the file to 2 pulls the mark, which was at 6, back to 2.
    EXPECT_EQ(SetEOF(writer, 2), noErr);  // the mark was at 6: it follows the end back
    SInt32 mark = 0;
    EXPECT_EQ(GetFPos(writer, &mark), noErr);
    EXPECT_EQ(mark, 2);
    // Growing from 2 to 4 fills with zeros, giving "ab" followed by two zero bytes.
    EXPECT_EQ(SetEOF(writer, 4), noErr);  // grows with zeros
    EXPECT_EQ(GetEOF(writer, &eof), noErr);
    EXPECT_EQ(eof, 4);
    EXPECT_EQ(ReadBytes("sized"), (std::vector<UInt8>{'a', 'b', 0, 0}));
    EXPECT_EQ(SetEOF(writer, -1), paramErr);

    SInt16 reader = 0;
    ASSERT_EQ(FSpOpenDF(&spec, fsRdPerm, &reader), noErr);
    // A read-only reference cannot change the length, and the length stays 4.
    EXPECT_EQ(SetEOF(reader, 0), wrPermErr);
    EXPECT_EQ(GetEOF(reader, &eof), noErr);
    EXPECT_EQ(eof, 4);
    EXPECT_EQ(FSClose(reader), noErr);
    EXPECT_EQ(FSClose(writer), noErr);
    EXPECT_EQ(GetEOF(writer, &eof), rfNumErr);
    EXPECT_EQ(SetEOF(writer, 0), rfNumErr);
}

TEST_F(FilesErrors, AnotherProcessHoldingTheSaveLockMakesTheFileBusy) {
    FSSpec spec = Spec("doc");
    ASSERT_EQ(FSpCreate(&spec, FourCC("Drvu"), FourCC("DRIN"), 0), noErr);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    // The child takes an exclusive flock and only then writes to the pipe. Parent reads block on
    // that byte, so the parent never tests before the lock is held.
    if (child == 0) {
        int fd = open(FSSpecToPath(spec).c_str(), O_RDWR);
        flock(fd, LOCK_EX);
        char ready = 1;
        (void)!write(fds[1], &ready, 1);
        // The child waits here, keeping the lock, until it is killed below.
        pause();
        _exit(0);
    }
    char ready = 0;
    ASSERT_EQ(read(fds[0], &ready, 1), 1);
    SInt16 refNum = 0;
    // Another process's exclusive lock makes a read/write open fail with permErr, while a
    // read-only open still succeeds.
    EXPECT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &refNum), permErr);
    EXPECT_EQ(FSpOpenDF(&spec, fsRdPerm, &refNum), noErr);  // readers are never shut out
    FSClose(refNum);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST_F(FilesErrors, NamesOfAtMost63Bytes) {
    std::string name63(63, 'a');
    std::string name64(64, 'a');
    FSSpec spec;
    Str255 text;
    text[0] = 63;
    std::memcpy(text + 1, name63.data(), 63);
    // 63 bytes is a valid name. The file is only missing, and the spec is filled in well enough
    // for FSpCreate to use.
    EXPECT_EQ(FSMakeFSSpec(0, dirID, text, &spec), fnfErr);
    EXPECT_EQ(FSpCreate(&spec, 0, 0, 0), noErr);
    EXPECT_EQ(FSMakeFSSpec(0, dirID, text, &spec), noErr);
    text[0] = 64;
    std::memcpy(text + 1, name64.data(), 64);
    // 64 bytes is refused with bdNamErr by FSMakeFSSpec, FSSpecFromPath and FSpRename alike.
    EXPECT_EQ(FSMakeFSSpec(0, dirID, text, &spec), bdNamErr);
    EXPECT_EQ(FSSpecFromPath(folder + "/" + name64, &spec), bdNamErr);
    spec = Spec("short");
    EXPECT_EQ(FSpRename(&spec, reinterpret_cast<ConstStr255Param>(text)), bdNamErr);
    // A 63-byte name made of multi-byte characters is kept whole.
    std::string accented;
    while (accented.size() + 2 <= 63) accented += "\xC3\xA9";
    EXPECT_EQ(FSSpecFromPath(folder + "/" + accented, &spec), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), accented);
}

TEST_F(FilesErrors, SpecsRoundTripThroughPaths) {
    FSSpec spec;
    // "sub" does not exist, yet this succeeds, because "." and ".." are removed from the text
    // before any lookup.
    ASSERT_EQ(FSSpecFromPath(folder + "/./sub/../file", &spec), noErr);
    EXPECT_EQ(SInt32{spec.parID}, dirID);  // a copy: the packed field is not aligned
    EXPECT_EQ(FSSpecToPath(spec), folder + "/file");
    // A missing parent folder gives dirNFErr.
    EXPECT_EQ(FSSpecFromPath(folder + "/nowhere/file", &spec), dirNFErr);
    Str255 absolute;
    std::string path = folder + "/x";
    absolute[0] = UInt8(path.size());
    std::memcpy(absolute + 1, path.data(), path.size());
    // With both the volume and the directory set to 0, a name holding an absolute path is taken as
    // that path.
    EXPECT_EQ(FSMakeFSSpec(0, 0, absolute, &spec), fnfErr);  // filled in, but not there
    EXPECT_EQ(FSSpecToPath(spec), path);
    // An unknown directory ID gives dirNFErr.
    EXPECT_EQ(FSMakeFSSpec(0, 987654, "x"_p, &spec), dirNFErr);
}

// Paths are taken lexically apart only where they need it: dots that are part
// of a name stay, "." and ".." and doubled or trailing slashes go.
TEST_F(FilesErrors, PathsBecomeSpecsOfTheirNormalForm) {
    std::filesystem::create_directories(PathOf("sub"));
    const struct {
        const char* given;
        const char* expected;
    } cases[] = {
        {"/file", "/file"},          {"//file", "/file"},         {"/./file", "/file"},
        {"/sub/../file", "/file"},   {"/sub/./x", "/sub/x"},      {"/sub//x", "/sub/x"},
        {"/sub/", "/sub"},           {"/sub/.", "/sub"},          {"/sub/x/..", "/sub"},
        {"/sub/...", "/sub/..."},    {"/sub/.x", "/sub/.x"},      {"/sub/..x", "/sub/..x"},
        {"/.hidden", "/.hidden"},    {"/sub/x.", "/sub/x."},
    };
    for (const auto& c : cases) {
        FSSpec spec;
        ASSERT_EQ(FSSpecFromPath(folder + c.given, &spec), noErr) << c.given;
        EXPECT_EQ(FSSpecToPath(spec), folder + c.expected) << c.given;
    }
}

TEST_F(FilesErrors, SpecNamesFromSavedBytesCannotLeaveTheirFolder) {
    FSSpec spec = Spec("x");
    // Names are written straight into the spec's bytes, as a saved spec would carry them. Each one
    // refers to its parent or includes a slash.
    for (const char* name : {"..", ".", "../etc", "a/b"}) {
        spec.name[0] = UInt8(std::strlen(name));
        std::memcpy(spec.name + 1, name, spec.name[0]);
        // Such a name yields no path, so opening fails and deleting reports bdNamErr.
        EXPECT_EQ(FSSpecToPath(spec), "") << name;
        SInt16 refNum = 0;
        EXPECT_NE(FSpOpenDF(&spec, fsRdPerm, &refNum), noErr) << name;
        EXPECT_EQ(FSpDelete(&spec), bdNamErr) << name;
    }
}
