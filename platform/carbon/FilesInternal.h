// Private helpers shared by the File Manager's source files. Not part of the
// layer's interface: callers use Files.h and AppleDouble.h.
#pragma once

#include <sys/types.h>

#include <memory>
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

// Flushes a written file or a folder (fd) at once or, within an
// StDeferredFlush, when it ends. False when the flush failed.
bool FlushWrittenFile(int fd);

// Writes bytes into a work folder beside path (see WorkFolder; the one path
// is in, when this process holds it), flushes them and renames them over
// path: a failed write leaves the old file whole.
OSErr ReplaceFileAtomically(const std::string& path, const std::vector<UInt8>& bytes);
// The same through a work folder the caller holds, in path's folder.
OSErr ReplaceFileThrough(const std::string& workFolder, const std::string& path, const std::vector<UInt8>& bytes);
// The whole of the regular file at path (at most a sidecar's limit); fnfErr
// when there is none.
OSErr ReadWholeRegularFile(const std::string& path, std::vector<UInt8>& bytes);

// --- Work in progress beside a file, and what crashed saves left ---
// ".dorvu-save-<process>-<attempt>": the name of a save's work folder.
std::string StagingFolderName(unsigned attempt);
bool IsStagingFolderName(const std::string& name);
// The process ID in such a name.
pid_t StagingFolderProcess(const std::string& name);
// A hidden folder beside the files a save replaces, which the save works in:
// made empty by this process, locked while it is used and marked as a save's
// by a marker inside it that no name of a file it holds can stand for. What
// crashed saves left is recognised by that marker (IsMarkedWorkFolder),
// never by the name of a file, which imported or user data may take.
class WorkFolder {
public:
    WorkFolder() = default;
    ~WorkFolder();  // removes it
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // Makes, locks and marks a new work folder in parent.
    OSErr Make(const std::string& parent);
    const std::string& Path() const { return mPath; }
    bool Made() const { return !mPath.empty(); }
    // Removes the files in it and the folder.
    void Remove();
    // Leaves it on disk, unlocked: a save in it is finished later.
    void Leave();

private:
    std::string mPath;
    int mLock = -1;
};
// True when path is a folder that a save made and marked (or whose marker
// its saver had only begun to write, with nothing else in it).
bool IsMarkedWorkFolder(const std::string& path);
// Forces a folder's entries (creations, renames) to disk; false on failure.
bool SyncFolder(const std::string& folder);
// The names in a folder but "." and ".."; false when it could not be read whole.
bool ListNames(const std::string& folder, std::vector<std::string>& names);
// The same, empty when it could not be read.
std::vector<std::string> NamesIn(const std::string& folder);
// Removes a work folder after the files in it, its marker last.
void RemoveFolderAndFiles(const std::string& folder);
// Removes the work folders of saves in folder whose savers are gone
// (unlocked, and their process gone or untouched for a minute), finishing
// first any save that had begun to move its staged file into place.
void CleanSaveLeftovers(const std::string& folder);
// Finishes the saves that staging (a staging folder in folder) had begun to
// move into place (StagedSave.cpp).
void FinishSavesStagedIn(const std::string& folder, const std::string& staging);
// The sidecar that belongs to filePath: beside the file itself, beside its
// target when filePath is a symbolic link.
std::string SidecarPathOf(const std::string& filePath);
// The sidecar of filePath; no sidecar gives noErr and empty contents, a
// malformed one mapReadErr.
OSErr ReadSidecar(const std::string& filePath, AppleDoubleContents& contents);
// The same, shared rather than copied (never null): what an StSidecarReads
// scope keeps is handed to every reader as it is.
OSErr ReadSharedSidecar(const std::string& filePath, std::shared_ptr<const AppleDoubleContents>& contents);
// Replaces the sidecar of filePath; empty contents remove it.
OSErr WriteSidecar(const std::string& filePath, const AppleDoubleContents& contents);
// FSpCreate with a resource fork as well, both in the one sidecar write.
OSErr CreateWithFork(const FSSpec* spec, OSType creator, OSType fileType, const std::vector<UInt8>& fork);

}  // namespace files_internal
