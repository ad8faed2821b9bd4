/*
 * Finds the manual beside the running binary and starts xdg-open on it through posix_spawnp with
 * an argument vector. A missing file or a failed spawn is shown at once. Otherwise a detached
 * thread waits for the opener and stores a failed exit in an atomic, which
 * ReportManualOpenerFailure takes and clears on a later call.
 */
#include "app/HelpManual.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <thread>
#include <vector>

#include "foundation/utilities/StringUtils.h"
#include "foundation/windows/CError.h"

extern char** environ;

namespace {

constexpr const char* kManualName = "Dorvu Manual.pdf";
constexpr const char* kOpener = "xdg-open";

// The exit status of the last opener that failed, 0 when none is to be told.
std::atomic<int> sOpenerFailure{0};

void ShowText(ConstStr255Param heading, const std::string& text) {
    Str255 words;
    CToPascalStr(text.c_str(), words);
    CError::DoError(heading, words);
}

}  // namespace

std::string ManualPath() {
    std::error_code ec;
    // When the link cannot be read the path comes back empty, so the result is the bare file name,
    // relative to the working directory.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (program.parent_path() / kManualName).string();
}

void OpenManual() {
    const std::string manual = ManualPath();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(manual, ec)) {
        ShowText("The Dorvu manual is not installed: there is no"_p,
                 "\u201C" + manual + "\u201D. Build Dorvu again (./dorvu.sh run) to make it.");
        return;
    }
    std::vector<char*> argv{const_cast<char*>(kOpener), const_cast<char*>(manual.c_str()), nullptr};
    pid_t opener = 0;
    if (const int err = posix_spawnp(&opener, kOpener, nullptr, nullptr, argv.data(), environ); err != 0) {
        ShowText(err == ENOENT ? "Dorvu can not open its manual: the desktop's opener, xdg-open, is not installed "
                                 "(package xdg-utils). The manual is"_p
                               : "Dorvu can not open its manual: xdg-open could not be started. The manual is"_p,
                 "\u201C" + manual + "\u201D.");
        return;
    }
    // The opener may stay until the viewer it started is closed: it is
    // waited for on a thread of its own.
    std::thread([opener] {
        int status = 0;
        // Retries while a signal interrupts the wait, so the child's real status is read.
        while (::waitpid(opener, &status, 0) == -1 && errno == EINTR) {
        }
        // A child ended by a signal records 128, so the failure still reads as nonzero; a clean
        // exit leaves any earlier failure in place.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) sOpenerFailure = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }).detach();
}

void ReportManualOpenerFailure() {
    // Reads and clears in one step, so each stored failure is told only once.
    const int status = sOpenerFailure.exchange(0);
    if (status == 0) return;
    ShowText("Dorvu could not show its manual: xdg-open found no program to open PDF files with (it ended with status"_p,
             std::to_string(status) + "). Install a PDF viewer, or open \u201C" + ManualPath() + "\u201D with one.");
}
