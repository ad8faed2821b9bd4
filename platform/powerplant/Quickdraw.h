// The QuickDraw-like port. Each window owns a GrafPort; while the host draws
// a window (or prints a page) the port holds the host's PortDevice and every
// call below draws through it. Outside a drawing pass the calls keep the port
// state (pen, colours, text) and draw nothing: code that must show something
// at once invalidates and calls UpdatePort.
//
// Coordinates are the window's content coordinates (local = port).
#pragma once

#include <string_view>

#include "platform/powerplant/Host.h"
#include "platform/powerplant/PP_Types.h"
#include "platform/powerplant/QDTypes.h"

struct PenState {
    Point pnLoc;
    Point pnSize{1, 1};
    TransferMode pnMode = TransferMode::Copy;
    Pattern pnPat = kBlackPattern;
};

class GrafPort {
public:
    PP::PortDevice* device = nullptr;  // set only while drawing
    DrawState state;
    Point penLocation;
    QDRegion clip;  // empty region with clipAll false = no clipping
    bool clipAll = false;

    void ApplyClip();
};
using GrafPtr = GrafPort*;
using CGrafPtr = GrafPort*;

void SetPort(GrafPtr port);
void GetPort(GrafPtr* port);
GrafPtr GetQDGlobalsThePort();

// Saves and restores the current port over a scope.
class StPortSaver {
public:
    StPortSaver() { GetPort(&mSaved); }
    ~StPortSaver() { SetPort(mSaved); }
    StPortSaver(const StPortSaver&) = delete;
    StPortSaver& operator=(const StPortSaver&) = delete;

private:
    GrafPtr mSaved = nullptr;
};

// Pen and colours.
void PenNormal();
void PenSize(SInt16 width, SInt16 height);
void PenPat(const Pattern* pat);
enum : SInt16 { patCopy = 8, patXor = 10, srcCopy = 0, srcOr = 1, srcXor = 2 };
void PenMode(SInt16 mode);  // the Xor modes invert, the others copy
void GetPenState(PenState* state);
void SetPenState(const PenState* state);
void RGBForeColor(const RGBColor* color);
void RGBBackColor(const RGBColor* color);
void GetForeColor(RGBColor* color);
void GetBackColor(RGBColor* color);
void MoveTo(SInt16 h, SInt16 v);
void Move(SInt16 dh, SInt16 dv);
void LineTo(SInt16 h, SInt16 v);
void Line(SInt16 dh, SInt16 dv);

// Shapes.
void FrameRect(const Rect* r);
void PaintRect(const Rect* r);
void EraseRect(const Rect* r);
void InvertRect(const Rect* r);
void FillRect(const Rect* r, const Pattern* pat);
void FrameOval(const Rect* r);
void PaintOval(const Rect* r);
void EraseOval(const Rect* r);
void InvertOval(const Rect* r);
void FrameRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
void PaintRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
void EraseRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
void InvertRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
void FrameRgn(RgnHandle rgn);
void PaintRgn(RgnHandle rgn);
void EraseRgn(RgnHandle rgn);
void InvertRgn(RgnHandle rgn);
void FillRgn(RgnHandle rgn, const Pattern* pat);

// Clipping (port coordinates).
void ClipRect(const Rect* r);
void SetClip(RgnHandle rgn);
void GetClip(RgnHandle rgn);

// Text: Str255 texts and UTF-8 bytes, drawn at the pen location (the baseline),
// which then moves right by the text's width.
void TextFont(SInt16 font);
void TextSize(SInt16 size);
void TextFace(Style face);
void DrawString(ConstStr255Param text);
void DrawText(const void* text, SInt16 firstByte, SInt16 byteCount);
void DrawChar(char ch);
SInt16 StringWidth(ConstStr255Param text);
SInt16 TextWidth(const void* text, SInt16 firstByte, SInt16 byteCount);
SInt16 TextWidthOf(std::string_view utf8);
void GetFontInfo(FontInfo* info);
SInt16 GetFNum(std::string_view fontName);  // 0 (system) for unknown names

// Pictures and colour icons: PNG images stored as resources ('PICT' or
// 'cicn' of the given ID) drawn scaled into dest. False when there is none.
bool DrawPictureResource(ResIDT id, const Rect* dest);
bool PlotCIconResource(ResIDT id, const Rect* dest);
// The picture's frame (0, 0, height, width) from its PNG header; false when missing or malformed.
bool GetPictureFrame(ResIDT id, Rect* frame);
bool GetImageSize(const UInt8* png, std::size_t size, SInt16* width, SInt16* height);

void QDFlushPortBuffer(GrafPtr port, RgnHandle region);

// Cursors.
void SetCursorKind(PP::CursorKind cursor);
void InitCursor();
