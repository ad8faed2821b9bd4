// The files and folders a tool is given on its command line, checked before
// anything opens them: a path must name a regular file (a link to one is
// followed) or, where a folder is asked for, a folder. A named pipe would
// block the open, a device or a socket is no file to read, a link loop
// resolves nowhere: each is refused in words, naming the path.
#pragma once

#include <string>

namespace tools {

// Empty when path names a regular file this process may read; else why not,
// in words ("it is a folder, not a file").
std::string WhyNotAReadableFile(const std::string& path);

// Empty when path names a folder this process may write into; else why not.
std::string WhyNotAWritableFolder(const std::string& path);

// Prints "<tool>: <path>: <reason>" on standard error.
void SayRefused(const char* tool, const std::string& path, const std::string& reason);

}  // namespace tools
