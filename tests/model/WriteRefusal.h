// Refusing writes to a file or folder for a test's scope.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// Refuses writing to a file or folder for a scope: the immutable attribute
// (which binds root too) where the file system has it, else the mode bits.
class WriteRefusal {
public:
    explicit WriteRefusal(const std::string& path) : mPath(path) {
        mImmutable = std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) == 0;
        if (!mImmutable) {
            struct stat st{};
            ::stat(path.c_str(), &st);
            mMode = st.st_mode;
            ::chmod(path.c_str(), st.st_mode & ~0222);
        }
    }
    ~WriteRefusal() {
        if (mImmutable) std::system(("chattr -i '" + mPath + "' 2>/dev/null").c_str());
        else ::chmod(mPath.c_str(), mMode);
    }
    // Whether this process is really refused (root ignores mode bits).
    bool Works() const { return ::access(mPath.c_str(), W_OK) != 0; }

private:
    std::string mPath;
    bool mImmutable = false;
    mode_t mMode = 0;
};
