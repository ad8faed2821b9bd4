// dorvu-render and dorvu-import started as a user starts them: what they
// refuse, that no file name reaches a shell, and their temporary folders.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/model/import/SoundFontWriter.h"
#include "tests/support/ChildProcesses.h"

namespace fs = std::filesystem;

namespace {

const std::string kRender = DORVU_BINARY_DIR "/tools/dorvu-render";
const std::string kImport = DORVU_BINARY_DIR "/tools/dorvu-import";
constexpr double kDeadline = 60;  // seconds a run may take on a busy machine

// What the tools know their temporary folders by (written here by hand).
constexpr const char* kMarkerName = ".dorvu-render-folder";
constexpr const char* kMarkerText = "dorvu-render works in this folder and removes it when it ends.\n";

class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "dorvu-tools-test-XXXXXX").string();
        mPath = ::mkdtemp(pattern.data());
    }
    ~Scratch() {
        std::error_code ec;
        fs::permissions(mPath, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(mPath, ec);
    }
    std::string operator/(const std::string& name) const { return (mPath / name).string(); }
    const fs::path& Path() const { return mPath; }

private:
    fs::path mPath;
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Ran {
    int status = -1;
    std::string output;  // standard output and error
};

Ran RunTool(const std::vector<std::string>& argv, const Scratch& scratch, std::vector<std::string> environment = {}) {
    const std::string log = scratch / "tool.log";
    child::StartOptions options;
    options.outputFile = log;
    options.environment = std::move(environment);
    options.workingFolder = scratch.Path().string();
    const pid_t pid = child::Start(argv, options);
    Ran ran;
    if (pid < 0) return ran;
    ran.status = child::WaitForEnd(pid, kDeadline);
    ran.output = ReadText(log);
    fs::remove(log);
    return ran;
}

// A small SoundFont of two presets, written by the test's own writer.
void WriteSmallFont(const std::string& path) {
    sfwriter::Font font = sfwriter::OneSampleFont({{}}, {{}});
    font.presets.push_back(sfwriter::Preset{"Second", 1, 0, {{sfwriter::Amount(sfwriter::kInstrument, 0)}}});
    sfwriter::Write(path, sfwriter::Build(font));
}

// Every kind of path the tools cannot read, made in scratch, with the words
// the refusal must hold.
struct Unreadable {
    std::string path;
    std::string reason;
};

std::vector<Unreadable> MakeUnreadables(const Scratch& scratch) {
    std::vector<Unreadable> made;
    made.push_back({scratch / "missing.sf2", "no such file"});
    ::mkfifo((scratch / "fifo.sf2").c_str(), 0600);
    made.push_back({scratch / "fifo.sf2", "named pipe"});
    fs::create_directory(scratch / "folder.sf2");
    made.push_back({scratch / "folder.sf2", "folder"});
    made.push_back({"/dev/zero", "device"});
    fs::create_symlink("loop-b.sf2", scratch / "loop-a.sf2");
    fs::create_symlink("loop-a.sf2", scratch / "loop-b.sf2");
    made.push_back({scratch / "loop-a.sf2", "link loop"});
    fs::create_symlink("gone.sf2", scratch / "dangling.sf2");
    made.push_back({scratch / "dangling.sf2", "does not exist"});
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = scratch / "socket.sf2";
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::close(listening);  // the socket stays in the folder
    made.push_back({socketPath, "socket"});
    return made;
}

TEST(ToolsInputTest, WhatCannotBeReadIsRefusedByNameAndReason) {
    Scratch scratch;
    const std::string folderOut = scratch / "out";
    fs::create_directory(folderOut);
    WriteSmallFont(scratch / "good.sf2");
    for (const Unreadable& bad : MakeUnreadables(scratch)) {
        const std::vector<std::vector<std::string>> runs = {
            {kRender, "--sample", bad.path, "--root", "60", "--rate", "44100", "--voices", "8"},
            {kRender, "--instrument", bad.path, "--rate", "44100", "--voices", "8"},
            {kRender, "--bank", bad.path, "--rate", "44100", "--voices", "8"},
            {kRender, "--soundfont", bad.path, "--rate", "44100", "--voices", "8"},
            {kRender, "--soundfont", scratch / "good.sf2", "--midi", bad.path, "--rate", "44100", "--voices", "8"},
            {kImport, bad.path, folderOut},
        };
        for (const auto& argv : runs) {
            SCOPED_TRACE(argv[0] + " " + argv[1] + " " + argv[2]);
            const Ran ran = RunTool(argv, scratch);
            EXPECT_EQ(ran.status, 1) << ran.output;
            EXPECT_NE(ran.output.find(bad.path + ": "), std::string::npos) << ran.output;
            EXPECT_NE(ran.output.find(bad.reason), std::string::npos) << ran.output;
        }
    }
    EXPECT_TRUE(fs::is_empty(folderOut));
    // dorvu-import's folder must be one.
    const Ran ran = RunTool({kImport, scratch / "good.sf2", scratch / "good.sf2"}, scratch);
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.output.find("it is a file, not a folder"), std::string::npos) << ran.output;
}

// A SoundFont's file name reaches the importer as one argument: no quote in
// it can end the name and start a command.
TEST(ToolsInputTest, AQuoteInTheSoundFontsNameRunsNothing) {
    Scratch scratch;
    const std::string name = "x'; touch RAN; echo '\";touch RAN2;\"$(touch RAN3).sf2";
    WriteSmallFont(scratch / name);
    const Ran ran = RunTool({kRender, "--soundfont", name, "--rate", "44100", "--voices", "8"}, scratch);
    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_NE(ran.output.find("import_seconds="), std::string::npos) << ran.output;
    for (const char* made : {"RAN", "RAN2", "RAN3"}) EXPECT_FALSE(fs::exists(scratch / made)) << made;
}

// The import's folder holds files of the user's named as older builds named
// a save's work files (".dorvu-save-<process>", ".#<name>.<process>.<n>" and
// their sidecars), of a process that is gone and untouched for hours, and a
// folder named as a save's work folder holding a file of the user's; the
// font's own sample and presets are named so too. The import keeps every
// file of the user's byte for byte.
TEST(ToolsInputTest, FilesNamedLikeASavesWorkFilesKeepTheirBytes) {
    Scratch scratch;
    const fs::path out = scratch / "out";
    fs::create_directory(out);
    const std::string gone = std::to_string(child::EndedProcessID());
    const std::vector<std::string> users = {
        ".dorvu-save-" + gone, "._.dorvu-save-" + gone, ".#x." + gone + ".4", ".#._x." + gone + ".7",
        ".dorvu-save-123",     ".#x.123.4",           ".dorvu-save-" + gone + "-0/notes",
    };
    const auto hoursAgo = fs::file_time_type::clock::now() - std::chrono::hours(3);
    fs::create_directory(out / (".dorvu-save-" + gone + "-0"));
    for (const std::string& name : users) {
        std::ofstream(out / name, std::ios::binary) << "the user's own " << name;
        fs::last_write_time(out / name, hoursAgo);
    }
    fs::last_write_time(out / (".dorvu-save-" + gone + "-0"), hoursAgo);

    sfwriter::Font font = sfwriter::OneSampleFont({{}}, {{}});
    font.samples[0].name = ".dorvu-save-" + gone;
    font.presets[0].name = ".#x." + gone + ".2";
    font.presets.push_back(sfwriter::Preset{".dorvu-save-" + gone + "-1", 1, 0,
                                            {{sfwriter::Amount(sfwriter::kInstrument, 0)}}});
    sfwriter::Write(scratch / "works.sf2", sfwriter::Build(font));

    const Ran ran = RunTool({kImport, scratch / "works.sf2", out.string()}, scratch);
    ASSERT_EQ(ran.status, 0) << ran.output;
    ASSERT_NE(ran.output.find("bank=" + out.string() + "/"), std::string::npos) << ran.output;
    for (const std::string& name : users) EXPECT_EQ(ReadText(out / name), "the user's own " + name) << name;
}

// The folders under the given temporary folder.
std::set<std::string> FoldersIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A folder holding a marker, as a run that was killed leaves it.
void MakeMarkedFolder(const fs::path& folder, const std::string& text = kMarkerText) {
    fs::create_directories(folder);
    std::ofstream(folder / kMarkerName) << text;
    std::ofstream(folder / "Piano") << "imported";
}

TEST(ToolsInputTest, StaleTemporaryFoldersAreKnownByTheirUnlockedMarker) {
    Scratch scratch;
    const fs::path temporary = scratch / "tmp";
    fs::create_directory(temporary);
    MakeMarkedFolder(temporary / "left-by-a-killed-run");
    MakeMarkedFolder(temporary / "in-use");
    MakeMarkedFolder(temporary / "other-text", "a note of the user's\n");
    fs::create_directories(temporary / "dorvu-render-AbC123");  // our name, no marker
    MakeMarkedFolder(scratch / "elsewhere");
    fs::create_directory_symlink(scratch / "elsewhere", temporary / "link-to-elsewhere");
    const int held = ::open((temporary / "in-use" / kMarkerName).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    WriteSmallFont(scratch / "small.sf2");
    const Ran ran = RunTool({kRender, "--soundfont", scratch / "small.sf2", "--rate", "44100", "--voices", "8"}, scratch,
                            {"TMPDIR=" + temporary.string()});
    ::close(held);
    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_EQ(FoldersIn(temporary),
              (std::set<std::string>{"in-use", "other-text", "dorvu-render-AbC123", "link-to-elsewhere"}));
    EXPECT_TRUE(fs::exists(scratch.Path() / "elsewhere" / "Piano"));
    EXPECT_TRUE(fs::exists(temporary / "in-use" / "Piano"));
}

// SIGINT and SIGTERM in the middle of an import end the run and take its
// temporary folder with it (the importer first).
TEST(ToolsInputTest, TheTemporaryFolderGoesWhenTheRunIsInterrupted) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        Scratch scratch;
        const fs::path temporary = scratch / "tmp";
        fs::create_directory(temporary);
        child::StartOptions options;
        options.outputFile = scratch / "tool.log";
        options.environment = {"TMPDIR=" + temporary.string()};
        const pid_t pid = child::Start(
            {kRender, "--soundfont", "/usr/share/sounds/sf2/TimGM6mb.sf2", "--rate", "44100", "--voices", "8"}, options);
        ASSERT_GT(pid, 0);
        // Until the import has written its first files.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool importing = false;
        while (!importing && std::chrono::steady_clock::now() < deadline && child::StillRuns(pid)) {
            for (const auto& entry : fs::directory_iterator(temporary)) {
                std::error_code ec;
                importing = importing || std::distance(fs::directory_iterator(entry.path(), ec), {}) > 4;
            }
            if (!importing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(importing) << "the import never began: " << ReadText(scratch / "tool.log");
        ::kill(pid, signal);
        EXPECT_EQ(child::WaitForEnd(pid, kDeadline), 128 + signal);
        EXPECT_TRUE(fs::is_empty(temporary)) << ReadText(scratch / "tool.log");
    }
}

}  // namespace
