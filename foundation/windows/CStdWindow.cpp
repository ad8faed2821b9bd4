#include "foundation/windows/CStdWindow.h"

#include <algorithm>
#include <vector>

#include "foundation/utilities/ResourceHelpers.h"
#include "platform/carbon/Endian.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/Resources.h"
#include "platform/powerplant/LFile.h"
#include "platform/powerplant/Quickdraw.h"
#include "platform/powerplant/UDesktop.h"
#include "platform/powerplant/UReanimator.h"

SInt16 CStdWindow::mResID = 0;

namespace {

constexpr ResType kPositionType = FourCC("WDAT");
constexpr SInt32 kPositionSize = 8;

// Reads the current resource file's fork of `file`, opening it for the
// call when it is closed; -1 when it cannot be opened.
class ForkScope {
public:
    ForkScope(LFile& file, SInt8 permission) : mFile(file), mSavedResFile(CurResFile()) {
        mRefNum = file.GetResourceForkRefNum();
        if (mRefNum == -1) {
            try {
                mRefNum = file.OpenResourceFork(permission);
                mOpened = mRefNum != -1;
            } catch (...) {
                mRefNum = -1;
            }
        }
        if (mRefNum != -1) UseResFile(mRefNum);
    }
    ~ForkScope() {
        if (mOpened) {
            try {
                mFile.CloseResourceFork();
            } catch (...) {
            }
        }
        UseResFile(mSavedResFile);
    }
    SInt16 RefNum() const { return mRefNum; }

private:
    LFile& mFile;
    SInt16 mSavedResFile;
    SInt16 mRefNum = -1;
    bool mOpened = false;
};

Rect ReadRect(const UInt8* bytes, UInt16 (*load)(const void*)) {
    return Rect{static_cast<SInt16>(load(bytes)), static_cast<SInt16>(load(bytes + 2)),
                static_cast<SInt16>(load(bytes + 4)), static_cast<SInt16>(load(bytes + 6))};
}

// Whether a window could have had this rectangle: not empty or inverted, and
// of a size within the limits (left = min width, top = min height, right =
// max width, bottom = max height).
bool FitsSizeLimits(const Rect& r, const Rect& limits) {
    const long width = long(r.right) - long(r.left), height = long(r.bottom) - long(r.top);
    return width > 0 && height > 0 && width >= limits.left && width <= limits.right && height >= limits.top &&
           height <= limits.bottom;
}

// How much of a window rectangle lies on the screens; -1 for a rectangle no
// window could have had (empty or inverted).
long VisibleArea(const Rect& r, const std::vector<Rect>& screens) {
    if (r.right <= r.left || r.bottom <= r.top) return -1;
    long area = 0;
    for (const Rect& s : screens) {
        const long w = std::min<long>(r.right, s.right) - std::max<long>(r.left, s.left);
        const long h = std::min<long>(r.bottom, s.bottom) - std::max<long>(r.top, s.top);
        if (w > 0 && h > 0) area += w * h;
    }
    return area;
}

}  // namespace

// --- Creation ---

LWindow* CStdWindow::CreateWindow(SInt16 resID, LCommander* super) {
    // Only the window this call builds reads the ID: it is put back afterwards,
    // so a window built some other way links no controls by mistake.
    const SInt16 previous = mResID;
    mResID = resID;
    try {
        LWindow* window = LWindow::CreateWindow(resID, super);
        mResID = previous;
        return window;
    } catch (...) {
        mResID = previous;
        throw;
    }
}

CStdWindow::CStdWindow(LStream* stream) : LDialogBox(stream) {}

CStdWindow::~CStdWindow() {
    try {
        StorePosition();
    } catch (...) {
        // Errors of the resource write are not reported.
    }
}

void CStdWindow::FinishCreateSelf() {
    if (mResID != 0) UReanimator::LinkListenerToBroadcasters(this, this, mResID);
    LDialogBox::FinishCreateSelf();
}

// --- Messages and commands ---

void CStdWindow::ListenToMessage(MessageT message, void* param) { ObeyCommand(message, param); }

bool CStdWindow::ObeyCommand(CommandT command, void* param) {
    if (command == cmd_RedrawWindowAndPass || command == cmd_RedrawWindow) {
        UpdatePort();
        QDFlushPortBuffer(GetMacPort(), nullptr);
        DontRefresh(true);
        if (command == cmd_RedrawWindow) return true;
    }
    return LDialogBox::ObeyCommand(command, param);
}

// --- Position ---

void CStdWindow::SetPosFile(LFile* file) {
    mPosFile = file;
    UpdatePosition();
}

void CStdWindow::SetPosID(SInt16 id) {
    mPosID = id;
    UpdatePosition();
}

void CStdWindow::EncodePosition(const Rect& bounds, UInt8 bytes[8]) {
    endian::StoreLE16(bytes, static_cast<UInt16>(bounds.top));
    endian::StoreLE16(bytes + 2, static_cast<UInt16>(bounds.left));
    endian::StoreLE16(bytes + 4, static_cast<UInt16>(bounds.bottom));
    endian::StoreLE16(bytes + 6, static_cast<UInt16>(bounds.right));
}

Rect CStdWindow::DecodePosition(const UInt8 bytes[8], const Rect& sizeLimits) {
    const Rect little = ReadRect(bytes, &endian::LoadLE16);
    if (FitsSizeLimits(little, sizeLimits)) return little;
    const Rect big = ReadRect(bytes, &endian::LoadBE16);
    return FitsSizeLimits(big, sizeLimits) ? big : little;
}

void CStdWindow::UpdatePosition() {
    if (mPosFile == nullptr || mPosID == 0) return;
    ForkScope fork(*mPosFile, fsRdPerm);
    if (fork.RefNum() == -1) return;
    UInt8 bytes[kPositionSize];
    SInt32 got = 0;
    // A record shorter than 8 bytes is treated as missing.
    if (ReadResourceFromFile(kPositionType, mPosID, bytes, kPositionSize, fork.RefNum(), &got) != 0 ||
        got != kPositionSize)
        return;
    Rect limits;
    GetMinMaxSize(limits);
    ApplyPosition(DecodePosition(bytes, limits));
}

void CStdWindow::ApplyPosition(const Rect& stored) {
    Rect limits;  // left = min width, top = min height, right = max width, bottom = max height
    GetMinMaxSize(limits);
    const int width = std::min<int>(std::max<int>(stored.right - stored.left, limits.left), limits.right);
    const int height = std::min<int>(std::max<int>(stored.bottom - stored.top, limits.top), limits.bottom);

    Rect current;
    GetGlobalBounds(current);
    const int shownWidth = CanResize() ? width : current.right - current.left;
    const int shownHeight = CanResize() ? height : current.bottom - current.top;
    // Moved only when the window would show on a screen; a position wholly off
    // every screen (right, below, left or above) is not taken.
    const Rect wouldBe{stored.top, stored.left,
                       static_cast<SInt16>(std::min(32767, stored.top + shownHeight)),
                       static_cast<SInt16>(std::min(32767, stored.left + shownWidth))};
    if (VisibleArea(wouldBe, UDesktop::Screens()) > 0) MoveWindowTo(stored.left, stored.top);
    if (CanResize()) ResizeWindowTo(static_cast<SInt16>(width), static_cast<SInt16>(height));
}

void CStdWindow::StorePosition() {
    if (mPosFile == nullptr || mPosID == 0) return;
    FSSpec spec;
    mPosFile->GetSpecifier(spec);
    FInfo info;
    if (FSpGetFInfo(&spec, &info) != noErr) return;  // the file is gone
    ForkScope fork(*mPosFile, fsRdWrPerm);
    if (fork.RefNum() == -1) return;
    Rect bounds;
    GetGlobalBounds(bounds);
    UInt8 bytes[kPositionSize];
    EncodePosition(bounds, bytes);
    AddResourceToFile(kPositionType, mPosID, "Window Position"_p, bytes, kPositionSize, fork.RefNum());
}
