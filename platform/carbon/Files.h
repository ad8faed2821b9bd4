// File Manager over POSIX files.
//
// An FSSpec names a file by volume, parent directory ID and a UTF-8 name of at
// most 63 bytes; directory IDs map to absolute folder paths through a
// process-wide, thread-safe registry. Finder info and the resource fork live in
// an AppleDouble sidecar "._name" beside the file.
#pragma once

#include <atomic>
#include <string>

#include "MacTypes.h"

#pragma pack(push, 2)
struct FSSpec {
    SInt16 vRefNum = 0;
    SInt32 parID = 0;
    Str63 name{};
};
#pragma pack(pop)
static_assert(sizeof(FSSpec) == 70, "FSSpec keeps its Mac size: it crosses plug-in state as bytes");

struct FInfo {
    OSType fdType = 0;
    OSType fdCreator = 0;
    UInt16 fdFlags = 0;
    Point fdLocation;
    SInt16 fdFldr = 0;
};

// Open permissions.
enum : SInt8 {
    fsCurPerm = 0,
    fsRdPerm = 1,
    fsWrPerm = 2,
    fsRdWrPerm = 3,
    fsRdWrShPerm = 4,
};

// Positioning modes for SetFPos and parameter blocks.
enum : SInt16 {
    fsAtMark = 0,
    fsFromStart = 1,
    fsFromLEOF = 2,
    fsFromMark = 3,
};

enum : OSType { kUnknownType = 0x3F3F3F3F };  // '????'

// --- Paths and specs (our own helpers: the bridge to POSIX paths) ---
// Makes a spec for an absolute POSIX path (the file need not exist; its folder must).
OSErr FSSpecFromPath(const std::string& posixPath, FSSpec* spec);
// The absolute POSIX path of a spec; empty when its directory ID is unknown or
// its name could leave the folder ("..", "/" inside).
std::string FSSpecToPath(const FSSpec& spec);
// The directory ID of an absolute folder path, registering it when new.
SInt32 DirIDForPath(const std::string& folderPath);
// The folder path of a directory ID; empty when unknown.
std::string PathForDirID(SInt32 dirID);
// The volume reference number used for every folder of the local file system.
constexpr SInt16 kLocalVolumeRefNum = -1;

// fileName may be a plain name (in dirID) or an absolute POSIX path (dirID ignored).
// Answers fnfErr (with the spec filled in) when the file does not exist.
OSErr FSMakeFSSpec(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, FSSpec* spec);

// --- Whole files ---
OSErr FSpCreate(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode scriptTag);
OSErr FSpDelete(const FSSpec* spec);                              // sidecar goes too
OSErr FSpRename(const FSSpec* spec, ConstStr255Param newName);    // sidecar goes too
OSErr FSpExchangeFiles(const FSSpec* a, const FSSpec* b);          // contents and sidecars
// Type and creator from the sidecar; without them the type comes from the data
// fork's header ('AIFF', 'AIFC', 'WAVE') or is '????', the creator '????'.
OSErr FSpGetFInfo(const FSSpec* spec, FInfo* info);
OSErr FSpSetFInfo(const FSSpec* spec, const FInfo* info);
// Reference numbers are 1..32767. Opens that may write (all but fsRdPerm and
// fsRdWrShPerm) take an exclusive advisory lock on the file: a second writer,
// in this process or another, gets permErr. Readers are never shut out.
OSErr FSpOpenDF(const FSSpec* spec, SInt8 permission, SInt16* refNum);
// True while this process may open a file and still have about `spare`
// descriptors below its limit of open files, for those who keep files open
// (disk streams) to leave room for the rest of the process.
bool FileDescriptorsToSpare(int spare);
// Raises this process's limit of open files to the most the system lets it
// have. For programs that own their process (the application, the tools),
// never a plug-in inside its host's. The limit stays as it was when it
// cannot be raised.
void RaiseOpenFileLimit();
OSErr FSpDirCreate(const FSSpec* spec, ScriptCode scriptTag, SInt32* createdDirID);

// --- Open forks (reference numbers) ---
OSErr FSClose(SInt16 refNum);
OSErr FSRead(SInt16 refNum, SInt32* count, void* buffer);          // eofErr with a short count
OSErr FSWrite(SInt16 refNum, SInt32* count, const void* buffer);  // wrPermErr on a read-only open
OSErr SetFPos(SInt16 refNum, SInt16 posMode, SInt32 posOffset);   // eofErr/posErr past the end
// The 32-bit forms answer fsDataTooBigErr beyond 2 GB rather than a wrong number.
OSErr GetFPos(SInt16 refNum, SInt32* filePos);
OSErr GetEOF(SInt16 refNum, SInt32* logEOF);
OSErr SetEOF(SInt16 refNum, SInt32 logEOF);
// 64-bit forms: positions are unsigned; positioning past the end of file fails (eofErr).
OSErr SetFPos64(SInt16 refNum, UInt64 position);
OSErr GetFPos64(SInt16 refNum, UInt64* position);
OSErr GetEOF64(SInt16 refNum, UInt64* logEOF);
// The spec of an open fork.
OSErr GetFSSpecOfRefNum(SInt16 refNum, FSSpec* spec);
// Which file an open fork reads, as the file system tells it: another file
// that takes its name later (a copy put in its place) differs in its device
// and file numbers, one written anew to another length in its size.
struct ForkIdentity {
    UInt64 device = 0;
    UInt64 inode = 0;
    SInt64 size = 0;
    bool operator==(const ForkIdentity&) const = default;
};
OSErr GetForkIdentity(SInt16 refNum, ForkIdentity* identity);
// Forces written data to disk (within an StDeferredFlush: when it ends).
OSErr FSFlushFork(SInt16 refNum);

// While one lives on a thread, files written on that thread are not flushed
// one by one as they are handed over (each file, and its folder after a
// rename): their write-back starts at once and they are flushed together, in
// batches, by the time the outermost scope ends. For work that writes many
// new files at once, such as an import. Replacements stay
// atomic (written beside, renamed over); only the moment they reach the
// disk moves to the end of the scope.
class StDeferredFlush {
public:
    StDeferredFlush();
    ~StDeferredFlush();  // the outermost scope flushes what Flush has not
    // Flushes what this thread has written so far; the first error met.
    static OSErr Flush();
    StDeferredFlush(const StDeferredFlush&) = delete;
    StDeferredFlush& operator=(const StDeferredFlush&) = delete;
};

// --- Volumes, folders, catalog ---
struct HVolumeInfo {
    Str255 name{};        // volume (mount point) name
    SInt16 vRefNum = 0;
    UInt16 attributes = 0;  // bit 15: locked in hardware (read-only file system)
    UInt64 freeBytes = 0;
};
enum : UInt16 { kVolumeHardwareLockBit = 0x8000, kVolumeSoftwareLockBit = 0x0080 };
// Volume info for the volume that holds folder dirID; read-only mounts report locked.
OSErr PBHGetVInfo(SInt16 vRefNum, SInt32 dirID, HVolumeInfo* info);
// True when the folder or file cannot be written by this process.
bool IsVolumeLocked(const FSSpec& spec);

struct CatInfo {
    bool isFolder = false;
    SInt32 dirID = 0;         // for folders: their own ID
    SInt32 parID = 0;
    FInfo finderInfo;
    UInt32 dataForkLength = 0;
    UInt32 resourceForkLength = 0;
    UInt32 modificationDate = 0;  // seconds since 1904
};
OSErr PBGetCatInfo(const FSSpec* spec, CatInfo* info);
// The index-th entry (1-based) of folder dirID, skipping "._" sidecars and dot files.
OSErr GetIndexedFolderEntry(SInt32 dirID, SInt16 index, FSSpec* spec, bool* isFolder);

OSErr HGetVol(StringPtr volName, SInt16* vRefNum, SInt32* dirID);  // the working folder
OSErr HSetVol(ConstStr63Param volName, SInt16 vRefNum, SInt32 dirID);

enum : OSType {
    kPreferencesFolderType = 0x70726566,  // 'pref'
    kTemporaryFolderType = 0x74656D70,    // 'temp'
    kDesktopFolderType = 0x6465736B,      // 'desk'
    kDocumentsFolderType = 0x646F6373,    // 'docs'
};
enum : SInt16 { kOnSystemDisk = -32768, kUserDomain = -32763 };
enum : Boolean { kDontCreateFolder = 0, kCreateFolder = 1 };
// Preferences: $XDG_CONFIG_HOME, else ~/.config.
OSErr FindFolder(SInt16 vRefNum, OSType folderType, Boolean createFolder, SInt16* foundVRefNum,
                 SInt32* foundDirID);

// --- Asynchronous parameter-block calls ---
// Issued calls run in order on one I/O worker thread; completion routines run
// on that worker. Issuing never blocks, allocates or locks. ioResult is 1
// while the call is pending.
struct ParamBlockRec;
struct HParamBlockRec;
using IOCompletionProcPtr = void (*)(ParamBlockRec* pb);
using HIOCompletionProcPtr = void (*)(HParamBlockRec* pb);

struct ParamBlockRec {
    IOCompletionProcPtr ioCompletion = nullptr;
    std::atomic<OSErr> ioResult{0};
    SInt16 ioRefNum = 0;
    Ptr ioBuffer = nullptr;
    SInt32 ioReqCount = 0;
    std::atomic<SInt32> ioActCount{0};
    SInt16 ioPosMode = fsAtMark;
    SInt64 ioPosOffset = 0;
};

struct HParamBlockRec {
    HIOCompletionProcPtr ioCompletion = nullptr;
    std::atomic<OSErr> ioResult{0};
    StringPtr ioNamePtr = nullptr;
    SInt16 ioVRefNum = 0;
    SInt32 ioDirID = 0;
    SInt8 ioVersNum = 0;
    SInt8 ioPermssn = fsRdPerm;
    std::atomic<SInt16> ioRefNum{0};  // set by the open
};

// Starts the I/O worker ahead of the first asynchronous call, which would
// otherwise start it (and allocate doing so). When the worker's queue (4096
// calls) is full, an asynchronous call fails at once with ioErr (also in
// ioResult) and its completion never runs.
void StartFileIOWorker();

// Real-time issuers. Issuing wakes the worker with a system call, except while
// at least one real-time issuer is there (or a poller, below): then the worker
// wakes by itself every few milliseconds and looks at its queue, so a render
// thread may issue without a system call. Begin and end on another thread
// than the render thread, in pairs; both start the worker when needed.
void BeginRealTimeFileIO();
void EndRealTimeFileIO();

// Work the I/O worker does by itself on each of those wake-ups, for as long as
// the poller is registered (it counts as a real-time issuer meanwhile).
class TFileIOPoller {
public:
    // On the I/O worker; never throws.
    virtual void PollOnFileIOWorker() noexcept = 0;

protected:
    ~TFileIOPoller() = default;
};
// Control threads only. Remove returns once the worker is not inside the
// poller's call and will not call it again.
void AddFileIOPoller(TFileIOPoller* poller);
void RemoveFileIOPoller(TFileIOPoller* poller);
// Wakes the worker now (its pollers run): for callers that may make system
// calls and want a poller's work done sooner, never the render thread.
void WakeFileIOWorker();

OSErr PBHOpenDFAsync(HParamBlockRec* pb);
OSErr PBHOpenDFSync(HParamBlockRec* pb);
OSErr PBReadAsync(ParamBlockRec* pb);
OSErr PBReadSync(ParamBlockRec* pb);
OSErr PBWriteAsync(ParamBlockRec* pb);
OSErr PBWriteSync(ParamBlockRec* pb);
OSErr PBCloseAsync(ParamBlockRec* pb);
OSErr PBCloseSync(ParamBlockRec* pb);
