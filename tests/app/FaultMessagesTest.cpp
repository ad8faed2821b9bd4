// What the user is told when something goes wrong outside the program: each
// fault met as a user meets it (a file opened, a file chooser answered, an
// instrument played, a recording made), and the one alert it gives, which
// says what happened, to which file, and what the user can do.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "AppFixture.h"
#include "app/AppCommands.h"
#include "app/AudioMidiLink.h"
#include "app/AudioOutput.h"
#include "app/OutputRecording.h"
#include "engine/CDRE.h"
#include "app/editors/DRInstWindow.h"
#include "model/DRBank.h"
#include "model/DRInst.h"
#include "tests/model/BankFixtures.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/platform/carbon/SpecialFiles.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kChildFolder = "DORVU_FAULT_MESSAGES_FOLDER";
constexpr const char* kChildAnswer = "DORVU_FAULT_MESSAGES_ANSWER";

// Root may read any file: for a scope, this thread asks the file system as
// the user "nobody", to whom a file without read permission is refused.
class StFileAccessAsAUser {
public:
    StFileAccessAsAUser() : mWasRoot(::geteuid() == 0) {
        if (!mWasRoot) return;
        ::setfsgid(65534);
        ::setfsuid(65534);
    }
    ~StFileAccessAsAUser() {
        if (!mWasRoot) return;
        ::setfsuid(0);
        ::setfsgid(0);
    }
    StFileAccessAsAUser(const StFileAccessAsAUser&) = delete;
    StFileAccessAsAUser& operator=(const StFileAccessAsAUser&) = delete;

private:
    bool mWasRoot;
};

// A WAVE file of 16-bit mono frames whose data take `bytes`, without writing
// them (the file is sparse).
bool WriteSparseWave(const fs::path& path, UInt32 bytes) {
    UInt8 header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                        1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 0x01, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a'};
    const UInt32 riff = 36 + bytes;
    for (int i = 0; i < 4; ++i) header[4 + i] = UInt8(riff >> (8 * i)), header[40 + i] = UInt8(bytes >> (8 * i));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
    std::error_code ec;
    fs::resize_file(path, sizeof header + UInt64(bytes), ec);
    return !ec;
}

// The memory this process has mapped, in bytes (VmSize).
rlim_t MappedBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return rlim_t(std::stoull(line.substr(7))) * 1024;
    return 0;
}

class FaultMessagesTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        RegisterAudioOutputAndMIDI();  // as the program does before its application
    }
    void TearDown() override {
        AppFixture::TearDown();
        RegisterAudioMidiLink({});
    }

    // An instrument "Piano" of one row playing "Piano.wav", saved in the test's folder.
    void MakePiano() {
        modeltest::SampleSpec sample;
        sample.frames = 4410;
        ASSERT_TRUE(modeltest::WriteSample(Path("Piano.wav"), sample));
        ASSERT_TRUE(modeltest::SaveInstrumentFile(Path("Piano"), 1, [&](DRInst& inst) {
            modeltest::SetPlayableRow(inst, 0, Path("Piano.wav"), kResNumWAVE, 1, 127, 60);
        }));
    }
    std::string Path(const std::string& name) const { return (mFolder / name).string(); }

    void Open(const std::string& name) {
        FSSpec spec = SpecFor(name);
        StFileAccessAsAUser asAUser;
        app->OpenDocument(&spec);
    }
    void Replace(const std::string& name, const std::function<void(const std::string&)>& make) {
        fs::remove(mFolder / name);
        make(Path(name));
    }

    // Runs the out-of-memory case in a copy of this program under a memory
    // limit (its own, so that nothing else of this one meets it); the text of
    // the alert it saw.
    std::string RunOutOfMemoryCopy() {
        const std::string answer = Path("answer.txt");
        std::vector<std::string> strings;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0) strings.emplace_back(*e);
        const char* asan = std::getenv("ASAN_OPTIONS");
        // A failed allocation answers null, as malloc does without the sanitizer.
        strings.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                          "allocator_may_return_null=1");
        strings.push_back(std::string(kChildFolder) + "=" + mFolder.string());
        strings.push_back(std::string(kChildAnswer) + "=" + answer);
        std::vector<char*> env;
        for (std::string& s : strings) env.push_back(s.data());
        env.push_back(nullptr);
        const std::string self = fs::read_symlink("/proc/self/exe");
        const std::string filter = "--gtest_filter=FaultMessagesTest.OutOfMemoryInACopyUnderALimit";
        char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, env.data()) != 0) return "(not started)";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        int status = 0;
        while (::waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                return "(the copy did not end)";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::ifstream in(answer);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Records what plays into "take.sd2" on a disk that fills up after 64 KB.
    void RecordOntoAFullDisk() {
        Prefs().saveOutput = 1;
        Prefs().midiWait = 0;
        host.ScriptSaveAs(SpecFor("take.sd2"));
        ASSERT_TRUE(PrepareToPlay(app->Context()));
        ASSERT_TRUE(PrepareRecordingBuffers(app->Context(), Engine().recordArmed != 0));
        specialfiles::StFileSizeLimit fullDisk(64 * 1024);
        ASSERT_TRUE(fullDisk.Set());
        // The render thread's part, call after call, until the recording stops.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Engine().recordWriteError.load() == 0 && std::chrono::steady_clock::now() < until)
            WriteRecordedFrames(app->Context(), Prefs().bufferSize);
        ASSERT_EQ(Engine().recordWriteError.load(), 1);
        app->SpendTime(EventRecord{});  // the idle task reports the engine's errors
    }
};

TEST_F(FaultMessagesTest, EachSaysWhatWhereAndWhatToDo) {
    const std::string name = "Piano";
    struct Case {
        const char* fault;
        std::function<void()> bringAbout;  // after a fresh "Piano"
        std::function<void()> act;
        std::string text;  // the alert it gives
        std::string then = {};  // and the one after it, if any
    };
    const auto open = [&] { Open(name); };
    std::string outOfMemory;  // what the copy under a memory limit was told
    const Case cases[] = {
        {"an instrument the user may not read", [&] { fs::permissions(mFolder / name, fs::perms::none); }, open,
         "Error opening Dorvu file: Piano\nYou may not read it (permission denied). Give yourself read permission "
         "(chmod u+r) or ask its owner."},
        {"an instrument whose resources file the user may not read",
         [&] { fs::permissions(mFolder / "._Piano", fs::perms::none); }, open,
         "Error opening Dorvu file: Piano\nYou may not read its resources file \u201C._Piano\u201D (permission "
         "denied). Give yourself read permission (chmod u+r) or ask its owner."},
        {"an instrument whose resources file is a named pipe",
         [&] { Replace("._Piano", [](const std::string& p) { specialfiles::MakeFifo(p); }); }, open,
         "Error opening Dorvu file: Piano\nIts resources file \u201C._Piano\u201D is a named pipe (FIFO), not a "
         "file. Put the file's own \u201C._Piano\u201D back in its place."},
        {"an instrument whose resources file is a link to nothing",
         [&] { Replace("._Piano", [&](const std::string& p) { fs::create_symlink(Path("gone"), p); }); }, open,
         "Error opening Dorvu file: Piano\nIts resources file \u201C._Piano\u201D is a symbolic link to \u201C" +
             Path("gone") + "\u201D, which is not there. Put that file back, or make the link point to where it is "
                            "now."},
        {"a named pipe opened", [&] { Replace(name, [](const std::string& p) { specialfiles::MakeFifo(p); }); }, open,
         "Error opening Dorvu file: Piano\nIt is a named pipe (FIFO), not a file. Choose a file."},
        {"a device opened", [&] { Replace(name, [](const std::string& p) { fs::create_symlink("/dev/null", p); }); },
         open, "Error opening Dorvu file: Piano\nIt is a device, not a file. Choose a file."},
        {"a socket opened",
         [&] {
             Replace(name, [](const std::string& p) {
                 const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
                 sockaddr_un address{};
                 address.sun_family = AF_UNIX;
                 p.copy(address.sun_path, sizeof address.sun_path - 1);
                 ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
                 ::close(s);
             });
         },
         open, "Error opening Dorvu file: Piano\nIt is a socket, not a file. Choose a file."},
        {"a link that leads back to itself",
         [&] { Replace(name, [](const std::string& p) { fs::create_symlink(fs::path(p).filename(), p); }); }, open,
         "Error opening Dorvu file: Piano\nIt is a symbolic link that leads back to itself. Make the link point to "
         "a file."},
        {"a named pipe typed into the Open chooser",
         [&] {
             Replace(name, [](const std::string& p) { specialfiles::MakeFifo(p); });
             host.ScriptChooseFile(SpecFor(name));  // then the chooser, shown again, is cancelled
         },
         [&] { app->ObeyCommand(cmd_Open, nullptr); },
         "Dorvu can not open \u201CPiano\u201D.\nIt is a named pipe (FIFO), not a file. Choose a file."},
        {"a bank whose instrument's resources file is a link to nothing",
         [&] {
             ASSERT_TRUE(banktest::SaveBankFile(Path("Band"), 1, [&](DRBank& bank) {
                 banktest::SetBankRow(bank, 0, SpecFor(name), {});
             }));
             Replace("._Piano", [&](const std::string& p) { fs::create_symlink(Path("gone"), p); });
         },
         [&] {
             Open("Band");
             auto* bank = dynamic_cast<DRBank*>(LDocument::GetDocumentList().back());
             ASSERT_NE(bank, nullptr);
             host.ClearRecords();
             bank->LoadBank(false, true, false, false);  // as Play Bank loads it
             bank->Close();
         },
         "Error opening Dorvu file: Piano\nIts resources file \u201C._Piano\u201D is a symbolic link to \u201C" +
             Path("gone") + "\u201D, which is not there. Put that file back, or make the link point to where it is "
                            "now.",
         "Error loading the instrument of bank row 1"},
        {"a named pipe chosen as a row's sample",
         [&] {
             Replace("Flute.wav", [](const std::string& p) { specialfiles::MakeFifo(p); });
             host.ScriptChooseFile(SpecFor("Flute.wav"));
         },
         [&] {
             auto* inst = dynamic_cast<DRInst*>(LDocument::GetDocumentList().front());
             auto* window = dynamic_cast<DRInstWindow*>(inst->GetWindow());
             ASSERT_NE(window, nullptr);
             window->ChooseSampleFile(0);
             EXPECT_EQ(inst->GetSndFile(0).name[0], 0) << "the row took the pipe";
         },
         "Dorvu can not open \u201CFlute.wav\u201D.\nIt is a named pipe (FIFO), not a file. Choose a file."},
        {"an instrument whose sample does not fit in memory", [] {},
         [&] {
             ASSERT_TRUE(WriteSparseWave(mFolder / "Big.wav", 600u << 20));
             ASSERT_TRUE(modeltest::SaveInstrumentFile(Path("Big"), 1, [&](DRInst& inst) {
                 modeltest::SetPlayableRow(inst, 0, Path("Big.wav"), kResNumWAVE, 1, 127, 60);
             }));
             outOfMemory = RunOutOfMemoryCopy();
         },
         "Out of memory: Dorvu could not load the sample Big.wav. Close other programs or documents to free "
         "memory, or turn on \u201CStream long samples from disk\u201D in Dorvu > Preferences; if Dorvu was started "
         "under a memory limit (ulimit -v), raise it."},
        {"a recording onto a full disk", [] {}, [&] { RecordOntoAFullDisk(); },
         "The disk is full: the recording into take.sd2 stopped. The file keeps what was recorded until then. Free "
         "space on that disk, or record onto another one, then play again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        fs::remove_all(mFolder / "._Piano");
        fs::remove_all(mFolder / name);
        MakePiano();
        Start();
        c.bringAbout();
        host.ClearRecords();
        outOfMemory.clear();
        c.act();
        std::vector<std::string> expected{c.text};
        if (!c.then.empty()) expected.push_back(c.then);
        EXPECT_EQ(outOfMemory.empty() ? AlertTexts() : std::vector<std::string>{outOfMemory}, expected);
        EXPECT_EQ(DocumentCount(), 1u) << "a document was opened";  // the untitled instrument alone
        Quit();
    }
}

// The out-of-memory case, run by the table above in a copy of this program:
// the instrument "Big" of the given folder played under a memory limit of
// what the copy has mapped and 256 MB more.
TEST_F(FaultMessagesTest, OutOfMemoryInACopyUnderALimit) {
    const char* folder = std::getenv(kChildFolder);
    const char* answer = std::getenv(kChildAnswer);
    if (folder == nullptr || answer == nullptr) GTEST_SKIP() << "run by the table of faults, in a copy";
    Start();
    FSSpec big;
    ASSERT_EQ(FSSpecFromPath(std::string(folder) + "/Big", &big), noErr);
    app->OpenDocument(&big);
    auto* inst = dynamic_cast<DRInst*>(LDocument::GetDocumentList().back());
    ASSERT_NE(inst, nullptr);
    host.ClearRecords();
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = MappedBytes() + (rlim_t(256) << 20);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limit), 0);
    inst->LoadInst(0, 1, true, 0, false, false);
    std::ofstream out(answer);
    for (std::size_t i = 0; i < AlertTexts().size(); ++i) out << (i > 0 ? "\n--\n" : "") << AlertTexts()[i];
}

}  // namespace
