/*
 * Finds why the file a spec names, or its "._" sidecar, cannot be read as a file, and puts that
 * trouble into words for the user. TroublesOf turns the spec into a path and checks the file with
 * TroubleAt. It checks the sidecar only when the file itself is fine. WordsFor then phrases
 * whichever trouble was found, naming the sidecar when the fault is there. Both checks fill the
 * one linkTarget, so the message can quote where a broken link points.
 */
#include "FileTrouble.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "FilesInternal.h"

namespace {

using files_internal::FromPascal;

// What stands at path: its kind (links followed), a link's trouble, or
// whether it may be read. A missing sidecar is no trouble; a missing file is.
FileTrouble TroubleAt(const std::string& path, bool isSidecar, std::string* linkTarget) {
    // lstat looks at the name itself without following a link, so a link that points nowhere still
    // counts as present and is told apart from a name with nothing behind it.
    struct stat own{};
    if (::lstat(path.c_str(), &own) != 0) return isSidecar ? FileTrouble::None : FileTrouble::Missing;
    struct stat st{};
    // lstat succeeded but following the path failed. For anything but a link this is reported as a
    // permission trouble; for a link the cause is sorted out below.
    if (::stat(path.c_str(), &st) != 0) {
        if (!S_ISLNK(own.st_mode)) return FileTrouble::NoPermission;
        if (errno == ELOOP) return FileTrouble::LinkLoop;
        char target[PATH_MAX];
        // One byte is held back, and readlink adds no NUL, so the target is copied by its length
        // n.
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (linkTarget != nullptr && n > 0) linkTarget->assign(target, std::size_t(n));
        // EACCES means some folder on the way to the target may not be searched; any other failure
        // counts as a target that is not there.
        return errno == EACCES ? FileTrouble::NoPermission : FileTrouble::LinkToNothing;
    }
    if (S_ISDIR(st.st_mode)) return FileTrouble::Folder;
    if (S_ISFIFO(st.st_mode)) return FileTrouble::NamedPipe;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return FileTrouble::Device;
    if (S_ISSOCK(st.st_mode)) return FileTrouble::Socket;
    // A regular file: whether this user may read it is found by opening it,
    // as the reads will (access() would ask with other ids).
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // Open failures other than EACCES or EPERM are not reported as trouble with the file.
    if (fd < 0) return errno == EACCES || errno == EPERM ? FileTrouble::NoPermission : FileTrouble::None;
    ::close(fd);
    return FileTrouble::None;
}

const char* KindWords(FileTrouble trouble) {
    switch (trouble) {
        case FileTrouble::Folder: return "a folder";
        case FileTrouble::NamedPipe: return "a named pipe (FIFO)";
        case FileTrouble::Device: return "a device";
        case FileTrouble::Socket: return "a socket";
        default: return "";
    }
}

}  // namespace

FileTroubles TroublesOf(const FSSpec& spec) {
    FileTroubles troubles;
    const std::string path = FSSpecToPath(spec);
    // An empty path comes from an unknown directory ID or a name that would leave its folder; both
    // are shown as a missing file.
    if (path.empty()) {
        troubles.file = FileTrouble::Missing;
        return troubles;
    }
    troubles.file = TroubleAt(path, false, &troubles.linkTarget);
    // A sidecar is checked only when the file itself is readable, so at most one of the two
    // carries a trouble.
    if (troubles.file == FileTrouble::None)
        troubles.sidecar = TroubleAt(files_internal::SidecarPathOf(path), true, &troubles.linkTarget);
    return troubles;
}

TroubleWords WordsFor(const FSSpec& spec, const FileTroubles& troubles) {
    // The file's own trouble comes first; the sidecar's is worded only when the file has none.
    const bool ofSidecar = troubles.file == FileTrouble::None;
    const FileTrouble trouble = ofSidecar ? troubles.sidecar : troubles.file;
    // The sidecar is named as "._" plus the spec's name, in curly quotes, so the user can find it
    // beside the file.
    const std::string sidecar = "\u201C._" + FromPascal(spec.name) + "\u201D";
    const std::string subject = ofSidecar ? "Its resources file " + sidecar : "It";
    switch (trouble) {
        case FileTrouble::None: return {};
        case FileTrouble::Missing: return {"It is not there any more.", "It may have been moved or renamed."};
        case FileTrouble::Folder:
        case FileTrouble::NamedPipe:
        case FileTrouble::Device:
        case FileTrouble::Socket:
            if (ofSidecar)
                return {subject + " is " + KindWords(trouble) + ", not a file.",
                        "Put the file's own " + sidecar + " back in its place."};
            return {subject + " is " + KindWords(trouble) + ", not a file.", "Choose a file."};
        case FileTrouble::LinkToNothing:
            return {subject + " is a symbolic link to \u201C" + troubles.linkTarget + "\u201D, which is not there.",
                    "Put that file back, or make the link point to where it is now."};
        case FileTrouble::LinkLoop:
            return {subject + " is a symbolic link that leads back to itself.", "Make the link point to a file."};
        case FileTrouble::NoPermission:
            // The advice gives the shell command for the user's own read bit, since only the
            // file's owner can change it.
            return {std::string(ofSidecar ? "You may not read its resources file " + sidecar : "You may not read it") +
                        " (permission denied).",
                    "Give yourself read permission (chmod u+r) or ask its owner."};
    }
    // Reached only for a value outside the enum's listed cases.
    return {};
}
