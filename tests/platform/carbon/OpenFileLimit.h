// A process short of descriptors, for tests of code that keeps files open:
// a scope within which the process may open only a few files more than it
// has open, whether it can still open some, and the files of a folder it
// has open.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

class StOpenFileLimit {
public:
    // For its scope the process may open only `spare` files more than it has
    // open now, as when a large streamed bank meets the limit of open files.
    explicit StOpenFileLimit(int spare) {
        ::getrlimit(RLIMIT_NOFILE, &mSaved);
        rlimit lowered = mSaved;
        lowered.rlim_cur = 0;
        for (int free = 0; free < spare; ++lowered.rlim_cur)
            if (::fcntl(int(lowered.rlim_cur), F_GETFD) == -1) ++free;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~StOpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &mSaved); }
    StOpenFileLimit(const StOpenFileLimit&) = delete;
    StOpenFileLimit& operator=(const StOpenFileLimit&) = delete;

private:
    rlimit mSaved{};
};

// The names of the files in folder that this process has open, one for each
// descriptor.
inline std::vector<std::string> OpenFilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(fd.path(), ec);
        if (!ec && target.parent_path() == folder) names.push_back(target.filename().string());
    }
    return names;
}

// Whether the process can still open `count` files at once.
inline bool CanOpenFiles(int count) {
    std::vector<int> opened;
    for (int i = 0; i < count; ++i) opened.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const bool all = std::count(opened.begin(), opened.end(), -1) == 0;
    for (int fd : opened)
        if (fd >= 0) ::close(fd);
    return all;
}
