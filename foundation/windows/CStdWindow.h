// The base of every window class of the system: a dialog box that listens to
// the controls its layout's 'RidL' list names, turns every control message
// into a command, redraws at once on commands 1200 and 1201, and keeps its
// position and size in a 'WDAT' resource of a position file.
#pragma once


#include "platform/powerplant/LDialogBox.h"

class LFile;

// Window commands that redraw at once.
enum : CommandT {
    cmd_RedrawWindowAndPass = 1200,  // redrawn, then handled by the framework too
    cmd_RedrawWindow = 1201,         // redrawn only
};

class CStdWindow : public LDialogBox {
public:
    // The layout ID of the CreateWindow call in progress; 0 otherwise.
    static SInt16 mResID;

    // Builds the window of a layout with the given supercommander; the
    // framework's exception 'nilP' when no window can be built.
    static LWindow* CreateWindow(SInt16 resID, LCommander* super);

    explicit CStdWindow(LStream* stream);
    ~CStdWindow() override;  // stores the position

    void ListenToMessage(MessageT message, void* param) override;
    bool ObeyCommand(CommandT command, void* param) override;
    // False for windows of fixed size: a stored size is then not applied.
    virtual Boolean CanResize() { return true; }

    // Each setter applies the stored position at once; owners set both.
    void SetPosFile(LFile* file);
    void SetPosID(SInt16 id);
    void UpdatePosition();

    // The 8-byte 'WDAT' record: top, left, bottom, right as 16-bit numbers,
    // little-endian (as Intel builds wrote them). A record of a big-endian
    // writer is read as such only where it proves it: read little-endian it
    // is no rectangle this window could have had (empty, inverted, or a size
    // outside sizeLimits, given as GetMinMaxSize gives them), and read
    // big-endian it is one.
    static void EncodePosition(const Rect& bounds, UInt8 bytes[8]);
    static Rect DecodePosition(const UInt8 bytes[8], const Rect& sizeLimits);

protected:
    void FinishCreateSelf() override;

    LFile* mPosFile = nullptr;  // borrowed
    SInt16 mPosID = 0;          // 0: no position kept

private:
    void ApplyPosition(const Rect& stored);
    void StorePosition();
};
