/*
 * Checks a command-line path before anything opens it. WhyNot runs stat, which follows links, and
 * turns a failure into words through its errno. It then checks the kind, then the access the path
 * needs. Each step returns the first reason it finds. The two public checks differ only in whether
 * a folder is wanted, and SayRefused prints a reason beside the tool and the path.
 */
#include "tools/support/CommandLineFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tools {

namespace {

// Why stat failed on path, in words.
std::string WhyNotFound(const std::string& path, int error) {
    struct stat link{};
    switch (error) {
        case ENOENT:
            // stat reports ENOENT for a dangling link as well; lstat, which does not follow the
            // link, tells that case apart from a missing path.
            if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
                return "it is a link to a file that does not exist";
            return "there is no such file";
        case ELOOP: return "it is a link loop (links that lead back to themselves), not a file";
        case ENOTDIR: return "a part of the path is a file, not a folder";
        case EACCES: return "permission denied: this user may not look into its folder";
        case ENAMETOOLONG: return "the path is too long";
        default: return std::strerror(error);
    }
}

// Why what path names is not of the kind wanted, in words; empty when it is.
std::string WhyNotOfKind(const struct stat& st, bool folderWanted) {
    if (S_ISDIR(st.st_mode)) return folderWanted ? std::string() : "it is a folder, not a file";
    if (S_ISREG(st.st_mode)) return folderWanted ? "it is a file, not a folder" : std::string();
    // Anything neither a folder nor a regular file is named by its kind, so a FIFO is refused as
    // "it is a named pipe (FIFO), not a file".
    const char* what = S_ISFIFO(st.st_mode)                          ? "a named pipe (FIFO)"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                       : S_ISSOCK(st.st_mode)                       ? "a socket"
                                                                    : "not a regular file";
    return std::string("it is ") + what + (folderWanted ? ", not a folder" : ", not a file");
}

std::string WhyNot(const std::string& path, bool folderWanted) {
    struct stat st{};
    // errno is passed as it stands right after stat, before any other call can change it.
    if (::stat(path.c_str(), &st) != 0) return WhyNotFound(path, errno);
    if (std::string kind = WhyNotOfKind(st, folderWanted); !kind.empty()) return kind;
    // A folder needs write and search permission for files to be made in it; a file needs only
    // read permission.
    const int access = folderWanted ? W_OK | X_OK : R_OK;
    if (::access(path.c_str(), access) != 0)
        return folderWanted ? "permission denied: this user may not write into it"
                            : "permission denied: this user may not read it";
    return {};
}

}  // namespace

std::string WhyNotAReadableFile(const std::string& path) { return WhyNot(path, false); }

std::string WhyNotAWritableFolder(const std::string& path) { return WhyNot(path, true); }

void SayRefused(const char* tool, const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "%s: %s: %s\n", tool, path.c_str(), reason.c_str());
}

}  // namespace tools
