// AppleDouble sidecars: parsing, building and atomic replacement.
//
// Layout written here (big-endian): magic 0x00051607, version 0x00020000,
// 16 filler bytes, entry count, then one 12-byte descriptor per entry (ID,
// offset, length), then the entries: Finder info (ID 9, 32 bytes: FInfo and an
// empty extended part) and the resource fork (ID 2).
#include "AppleDouble.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "Endian.h"
#include "FilesInternal.h"

using namespace files_internal;

namespace {

constexpr UInt32 kAppleDoubleMagic = 0x00051607;
constexpr UInt32 kVersion2 = 0x00020000;
constexpr UInt32 kVersion1 = 0x00010000;
constexpr std::size_t kHeaderSize = 26;
constexpr std::size_t kDescriptorSize = 12;
constexpr UInt32 kResourceForkID = 2;
constexpr UInt32 kFinderInfoID = 9;
constexpr std::size_t kFinderInfoSize = 32;
constexpr std::size_t kFInfoSize = 16;
// Sidecars larger than this are refused rather than read into memory.
constexpr std::size_t kMaxSidecarSize = 64u << 20;

void ReadFInfo(const UInt8* p, FInfo& info) {
    info.fdType = endian::LoadBE32(p);
    info.fdCreator = endian::LoadBE32(p + 4);
    info.fdFlags = endian::LoadBE16(p + 8);
    info.fdLocation.v = SInt16(endian::LoadBE16(p + 10));
    info.fdLocation.h = SInt16(endian::LoadBE16(p + 12));
    info.fdFldr = SInt16(endian::LoadBE16(p + 14));
}

void WriteFInfo(UInt8* p, const FInfo& info) {
    endian::StoreBE32(p, info.fdType);
    endian::StoreBE32(p + 4, info.fdCreator);
    endian::StoreBE16(p + 8, info.fdFlags);
    endian::StoreBE16(p + 10, UInt16(info.fdLocation.v));
    endian::StoreBE16(p + 12, UInt16(info.fdLocation.h));
    endian::StoreBE16(p + 14, UInt16(info.fdFldr));
}

// A resource fork on its own: a 16-byte header whose data and map areas lie
// inside the bytes and after the header, with room for the map's fixed part.
bool IsBareResourceFork(const UInt8* bytes, std::size_t size) {
    constexpr UInt64 kForkHeaderSize = 16;
    constexpr UInt64 kMinMapSize = 28;
    if (size < kForkHeaderSize + kMinMapSize) return false;
    UInt64 dataOffset = endian::LoadBE32(bytes);
    UInt64 mapOffset = endian::LoadBE32(bytes + 4);
    UInt64 dataLength = endian::LoadBE32(bytes + 8);
    UInt64 mapLength = endian::LoadBE32(bytes + 12);
    if (dataOffset < kForkHeaderSize || mapOffset < kForkHeaderSize) return false;
    if (mapLength < kMinMapSize) return false;
    if (dataOffset + dataLength > size || mapOffset + mapLength > size) return false;
    // The two areas must not overlap.
    return dataOffset + dataLength <= mapOffset || mapOffset + mapLength <= dataOffset;
}

bool ParseEntries(const UInt8* bytes, std::size_t size, AppleDoubleContents& out) {
    UInt32 version = endian::LoadBE32(bytes + 4);
    if (version != kVersion2 && version != kVersion1) return false;
    std::size_t count = endian::LoadBE16(bytes + 24);
    if (kHeaderSize + count * kDescriptorSize > size) return false;
    AppleDoubleContents parsed;
    bool seenFork = false;
    for (std::size_t i = 0; i < count; ++i) {
        const UInt8* descriptor = bytes + kHeaderSize + i * kDescriptorSize;
        UInt32 id = endian::LoadBE32(descriptor);
        UInt64 offset = endian::LoadBE32(descriptor + 4);
        UInt64 length = endian::LoadBE32(descriptor + 8);
        if (offset + length > size) return false;
        if (id == kFinderInfoID && !parsed.hasFinderInfo) {
            if (length < kFInfoSize) return false;
            ReadFInfo(bytes + offset, parsed.finderInfo);
            parsed.hasFinderInfo = true;
        } else if (id == kResourceForkID && !seenFork) {
            parsed.resourceFork.assign(bytes + offset, bytes + offset + length);
            seenFork = true;
        } else if (id == kSaveStampEntryID && parsed.saveStamp.empty()) {
            parsed.saveStamp.assign(bytes + offset, bytes + offset + length);
        }
    }
    out = std::move(parsed);
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<UInt8>& bytes, OSErr& err) {
    int fd = OpenRegularFile(path, O_RDONLY, err);
    if (fd < 0) {
        if (err == notAFileErr) err = mapReadErr;  // a sidecar that is no file is no fork either
        return false;
    }
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0 && std::size_t(st.st_size) <= kMaxSidecarSize;
    err = ok ? noErr : mapReadErr;
    if (ok) {
        bytes.resize(std::size_t(st.st_size));
        std::size_t done = 0;
        while (ok && done < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                err = n < 0 ? ErrFromErrno(errno) : OSErr(mapReadErr);
                ok = false;
            } else {
                done += std::size_t(n);
            }
        }
    }
    ::close(fd);
    return ok;
}

// What tells one file from another, or from none, at a path.
struct SidecarIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
    bool operator==(const SidecarIdentity& o) const {
        auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               same(modified, o.modified) && same(changed, o.changed);
    }
};

SidecarIdentity IdentityOf(const std::string& path) {
    struct stat st{};
    SidecarIdentity identity;
    if (::stat(path.c_str(), &st) != 0) return identity;
    identity = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return identity;
}

}  // namespace

struct StSidecarReads::Kept {
    std::string sidecar;
    SidecarIdentity identity;  // taken before the read: a change during it shows next time
    OSErr err;
    std::shared_ptr<const AppleDoubleContents> contents;
};

namespace {

// The reads the outermost scope on this thread keeps; null outside any scope.
thread_local std::vector<StSidecarReads::Kept>* tKeptReads = nullptr;

}  // namespace

StSidecarReads::StSidecarReads() : mOutermost(tKeptReads == nullptr) {
    if (mOutermost) tKeptReads = &mKept;
}

StSidecarReads::~StSidecarReads() {
    if (mOutermost) tKeptReads = nullptr;
}

namespace files_internal {

std::string SidecarPathOf(const std::string& filePath) { return SidecarPathFor(FollowFileLink(filePath)); }

OSErr ReadSharedSidecar(const std::string& filePath, std::shared_ptr<const AppleDoubleContents>& contents) {
    const std::string sidecar = SidecarPathOf(filePath);
    SidecarIdentity identity;
    if (tKeptReads != nullptr) {
        identity = IdentityOf(sidecar);
        for (const StSidecarReads::Kept& kept : *tKeptReads) {
            if (kept.sidecar == sidecar && kept.identity == identity) {
                contents = kept.contents;
                return kept.err;
            }
        }
    }
    auto read = std::make_shared<AppleDoubleContents>();
    std::vector<UInt8> bytes;
    OSErr err = noErr;
    if (!ReadWholeFile(sidecar, bytes, err)) {
        if (err == fnfErr) err = noErr;
    } else if (!ParseAppleDouble(bytes.data(), bytes.size(), *read)) {
        *read = {};
        err = mapReadErr;
    }
    contents = read;
    if (tKeptReads != nullptr) tKeptReads->push_back(StSidecarReads::Kept{sidecar, identity, err, contents});
    return err;
}

OSErr ReadSidecar(const std::string& filePath, AppleDoubleContents& contents) {
    std::shared_ptr<const AppleDoubleContents> read;
    const OSErr err = ReadSharedSidecar(filePath, read);
    contents = *read;
    return err;
}

OSErr ReadWholeRegularFile(const std::string& path, std::vector<UInt8>& bytes) {
    OSErr err = noErr;
    return ReadWholeFile(path, bytes, err) ? OSErr(noErr) : err;
}

OSErr WriteSidecar(const std::string& filePath, const AppleDoubleContents& contents) {
    std::string sidecar = SidecarPathOf(filePath);
    const FInfo& info = contents.finderInfo;
    bool blankInfo = !contents.hasFinderInfo || (info.fdType == 0 && info.fdCreator == 0 && info.fdFlags == 0 &&
                                                 info.fdLocation.v == 0 && info.fdLocation.h == 0 && info.fdFldr == 0);
    if (blankInfo && contents.resourceFork.empty() && contents.saveStamp.empty()) {
        // Nothing left to keep: no sidecar at all means no Finder info and no fork.
        if (::unlink(sidecar.c_str()) != 0 && errno != ENOENT) return ErrFromErrno(errno);
        return noErr;
    }
    return ReplaceFileAtomically(sidecar, BuildAppleDouble(contents));
}

}  // namespace files_internal

std::string SidecarPathFor(const std::string& filePath) {
    return JoinPath(ParentOf(filePath), "._" + NameOf(filePath));
}

bool ParseAppleDouble(const UInt8* bytes, std::size_t size, AppleDoubleContents& out) {
    if (!bytes) return false;
    if (size >= kHeaderSize && endian::LoadBE32(bytes) == kAppleDoubleMagic) {
        return ParseEntries(bytes, size, out);
    }
    if (IsBareResourceFork(bytes, size)) {
        out = {};
        out.resourceFork.assign(bytes, bytes + size);
        return true;
    }
    return false;
}

// Both entries are always written, Finder info first (zeros when there is
// none) and the fork last, as macOS lays out the sidecars it writes; a save
// stamp, when there is one, lies between them.
std::vector<UInt8> BuildAppleDouble(const AppleDoubleContents& contents) {
    const std::size_t entryCount = contents.saveStamp.empty() ? 2 : 3;
    const std::size_t finderInfoOffset = kHeaderSize + entryCount * kDescriptorSize;
    const std::size_t stampOffset = finderInfoOffset + kFinderInfoSize;
    const std::size_t forkOffset = stampOffset + contents.saveStamp.size();
    std::vector<UInt8> bytes(forkOffset + contents.resourceFork.size(), 0);
    UInt8* p = bytes.data();
    endian::StoreBE32(p, kAppleDoubleMagic);
    endian::StoreBE32(p + 4, kVersion2);
    std::memcpy(p + 8, "Mac OS X        ", 16);
    endian::StoreBE16(p + 24, UInt16(entryCount));
    UInt8* descriptor = p + kHeaderSize;
    auto describe = [&descriptor](UInt32 id, std::size_t offset, std::size_t length) {
        endian::StoreBE32(descriptor, id);
        endian::StoreBE32(descriptor + 4, UInt32(offset));
        endian::StoreBE32(descriptor + 8, UInt32(length));
        descriptor += kDescriptorSize;
    };
    describe(kFinderInfoID, finderInfoOffset, kFinderInfoSize);
    if (!contents.saveStamp.empty()) describe(kSaveStampEntryID, stampOffset, contents.saveStamp.size());
    describe(kResourceForkID, forkOffset, contents.resourceFork.size());
    if (contents.hasFinderInfo) WriteFInfo(p + finderInfoOffset, contents.finderInfo);
    if (!contents.saveStamp.empty())
        std::memcpy(p + stampOffset, contents.saveStamp.data(), contents.saveStamp.size());
    if (!contents.resourceFork.empty())
        std::memcpy(p + forkOffset, contents.resourceFork.data(), contents.resourceFork.size());
    return bytes;
}

OSErr ReadResourceForkOf(const std::string& filePath, std::vector<UInt8>& fork) {
    std::shared_ptr<const AppleDoubleContents> contents;
    const OSErr err = ReadSharedSidecar(filePath, contents);
    fork = err == noErr ? contents->resourceFork : std::vector<UInt8>();
    return err;
}

OSErr WriteResourceForkOf(const std::string& filePath, const std::vector<UInt8>& fork) {
    if (fork.size() > kMaxSidecarSize - 256) return dskFulErr;
    AppleDoubleContents contents;
    OSErr err = ReadSidecar(filePath, contents);
    // A sidecar that is no sidecar is replaced whole; one that could not be
    // read (a failing disk) keeps the Finder info this write cannot see.
    if (err == mapReadErr) contents = {};
    else if (err != noErr) return err;
    contents.resourceFork = fork;
    contents.saveStamp.clear();  // the stamp speaks for the save that wrote it
    return WriteSidecar(filePath, contents);
}

bool ReadFinderInfoOf(const std::string& filePath, FInfo& info) {
    std::shared_ptr<const AppleDoubleContents> contents;
    if (ReadSharedSidecar(filePath, contents) != noErr || !contents->hasFinderInfo) return false;
    info = contents->finderInfo;
    return true;
}

OSErr WriteFinderInfoOf(const std::string& filePath, const FInfo& info) {
    AppleDoubleContents contents;
    OSErr err = ReadSidecar(filePath, contents);
    if (err != noErr) return err;  // keep a fork we cannot read rather than lose it
    contents.hasFinderInfo = true;
    contents.finderInfo = info;
    contents.saveStamp.clear();
    return WriteSidecar(filePath, contents);
}
