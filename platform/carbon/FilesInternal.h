// Private helpers shared by the File Manager's source files. Not part of the
// layer's interface: callers use Files.h and AppleDouble.h.
#pragma once

#include <string>
#include <vector>

#include "Files.h"
#include "MacTypes.h"

namespace files_internal {

// The File Manager result for a POSIX errno value.
OSErr ErrFromErrno(int err);

// Text of a Pascal string (UTF-8 bytes).
std::string FromPascal(ConstStr255Param text);
// Copies text into a Pascal string of capacity bytes (capacity includes the length byte).
bool ToPascal(const std::string& text, unsigned char* out, std::size_t capacity);

// A file name the layer accepts: 1 to 63 bytes, no '/', no NUL, not "." or "..".
bool IsValidFileName(const std::string& name);

// "/a/b/c" -> "/a/b" and "c". The parent of "/x" is "/"; "/" has no name.
std::string ParentOf(const std::string& path);
std::string NameOf(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);
// Absolute path without ".", "..", doubled or trailing slashes (lexically).
std::string NormalisePath(const std::string& absolutePath);

// Seconds since 1904-01-01 in local time, as Mac dates count them.
UInt32 MacSecondsFromUnix(long long unixSeconds);

// Paths of open forks follow renames and exchanges made through the layer.
void RetargetOpenForks(const std::string& fromPath, const std::string& toPath);
void SwapOpenForkPaths(const std::string& a, const std::string& b);
// Moves the mark of an open fork (positioning mode in the low two bits of
// posMode; the other bits are hints and ignored). Past the end: eofErr.
OSErr SetForkPosition(SInt16 refNum, SInt16 posMode, SInt64 offset);
// Directory IDs of a folder renamed through the layer (and of the folders inside it) follow it.
void MoveFolderIDs(const std::string& fromPath, const std::string& toPath);
// True when the layer has the file open.
bool IsOpenThroughLayer(const std::string& path);

// Every open of a file that outside input names goes through here: a
// descriptor of path when it is a regular file (symbolic links followed),
// opened with flags (O_CLOEXEC added); -1 otherwise, with err set. A named
// pipe, device, socket or folder gives notAFileErr without ever blocking.
int OpenRegularFile(const std::string& path, int flags, OSErr& err);
// True when path names a regular file (symbolic links followed).
bool IsRegularFile(const std::string& path);
// The file a path names: the final target when the path is a symbolic link
// (its folders resolved too), else the path itself. A file reached through a
// link keeps its sidecar beside the target, and saving it writes the target.
std::string FollowFileLink(const std::string& path);

}  // namespace files_internal

struct AppleDoubleContents;
namespace files_internal {

// Writes bytes beside path, flushes them and renames them over path: a failed
// write leaves the old file whole.
OSErr ReplaceFileAtomically(const std::string& path, const std::vector<UInt8>& bytes);
// The sidecar that belongs to filePath: beside the file itself, beside its
// target when filePath is a symbolic link.
std::string SidecarPathOf(const std::string& filePath);
// The sidecar of filePath; no sidecar gives noErr and empty contents, a
// malformed one mapReadErr.
OSErr ReadSidecar(const std::string& filePath, AppleDoubleContents& contents);
// Replaces the sidecar of filePath; empty contents remove it.
OSErr WriteSidecar(const std::string& filePath, const AppleDoubleContents& contents);

}  // namespace files_internal
