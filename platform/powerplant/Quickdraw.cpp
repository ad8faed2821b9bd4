// The port's state and its drawing calls, forwarded to the host's device.
#include "platform/powerplant/Quickdraw.h"

#include <cstring>

#include "platform/carbon/MacMemory.h"
#include "platform/carbon/Resources.h"

namespace {

// Takes pen, colour and clip changes when no port is set. Its device is never set here, so it
// draws nothing.
GrafPort gScratchPort;  // the current port when nothing else is set
// SetPort maps null to the scratch port, so this pointer is never null.
GrafPtr gCurrentPort = &gScratchPort;

GrafPort& Port() { return *gCurrentPort; }

// Draws nothing outside a drawing pass (no device), when everything is clipped, or for an empty
// rectangle. roundness is only used by round rectangles.
void DrawShape(PP::ShapeKind kind, PP::ShapeVerb verb, const Rect* r, Point roundness = {}) {
    GrafPort& port = Port();
    if (port.device == nullptr || port.clipAll || EmptyRect(r)) return;
    port.device->Shape(kind, verb, *r, roundness, port.state);
}

// The region's rectangles are disjoint, so drawing them one by one inverts no pixel twice.
void DrawRegion(PP::ShapeVerb verb, const QDRegion& region) {
    for (const Rect& r : region.Rects()) DrawShape(PP::ShapeKind::Rect, verb, &r);
}

// A Str255 holds its length in byte 0 and the text after it; a null text reads as empty.
std::string_view PascalView(ConstStr255Param text) {
    return text ? std::string_view(reinterpret_cast<const char*>(text + 1), text[0]) : std::string_view();
}

// The pen advances by the host's measured width even when nothing is drawn. Text laid out outside
// a drawing pass ends where it would when drawn.
void DrawUtf8(std::string_view text) {
    GrafPort& port = Port();
    if (port.device && !port.clipAll && !text.empty()) port.device->Text(port.penLocation, text, port.state);
    port.penLocation.h = static_cast<SInt16>(port.penLocation.h + PP::GetHost().TextWidth(text, port.state.text));
}

// Only a missing or empty resource returns false. A resource that exists returns true even when
// nothing is drawn, for instance outside a drawing pass or when clipped away.
bool DrawImageResource(ResType type, ResIDT id, const Rect* dest) {
    Handle h = GetResource(type, id);
    if (h == nullptr || *h == nullptr) return false;
    GrafPort& port = Port();
    if (port.device && !port.clipAll && !EmptyRect(dest)) {
        PP::ImageRef image{type, id, reinterpret_cast<const UInt8*>(*h),
                           static_cast<std::size_t>(GetHandleSize(h))};
        port.device->Image(image, *dest, port.state);
    }
    return true;
}

}  // namespace

// Outside a drawing pass the clip is only stored; a device gets it when one is present.
void GrafPort::ApplyClip() {
    if (device) device->SetClip(clip);
}

void SetPort(GrafPtr port) { gCurrentPort = port ? port : &gScratchPort; }
void GetPort(GrafPtr* port) { *port = gCurrentPort; }
GrafPtr GetQDGlobalsThePort() { return gCurrentPort; }

void PenNormal() {
    Port().state.penSize = Point{1, 1};
    Port().state.penPat = kBlackPattern;
    Port().state.mode = TransferMode::Copy;
}
// The pen size is kept as a Point, with the height in v and the width in h.
void PenSize(SInt16 width, SInt16 height) { Port().state.penSize = Point{height, width}; }
void PenPat(const Pattern* pat) { Port().state.penPat = *pat; }
void PenMode(SInt16 mode) {
    // patXor and srcXor invert; every other mode, srcOr included, copies.
    Port().state.mode = (mode == patXor || mode == srcXor) ? TransferMode::Invert : TransferMode::Copy;
}
void GetPenState(PenState* state) {
    state->pnLoc = Port().penLocation;
    state->pnSize = Port().state.penSize;
    state->pnMode = Port().state.mode;
    state->pnPat = Port().state.penPat;
}
void SetPenState(const PenState* state) {
    Port().penLocation = state->pnLoc;
    Port().state.penSize = state->pnSize;
    Port().state.mode = state->pnMode;
    Port().state.penPat = state->pnPat;
}
void RGBForeColor(const RGBColor* color) { Port().state.fore = *color; }
void RGBBackColor(const RGBColor* color) { Port().state.back = *color; }
void GetForeColor(RGBColor* color) { *color = Port().state.fore; }
void GetBackColor(RGBColor* color) { *color = Port().state.back; }

void MoveTo(SInt16 h, SInt16 v) { Port().penLocation = Point{v, h}; }
void Move(SInt16 dh, SInt16 dv) {
    Point& p = Port().penLocation;
    MoveTo(static_cast<SInt16>(p.h + dh), static_cast<SInt16>(p.v + dv));
}
// The pen moves to the end point even when no line is drawn.
void LineTo(SInt16 h, SInt16 v) {
    GrafPort& port = Port();
    const Point to{v, h};
    if (port.device && !port.clipAll) port.device->Line(port.penLocation, to, port.state);
    port.penLocation = to;
}
void Line(SInt16 dh, SInt16 dv) {
    Point& p = Port().penLocation;
    LineTo(static_cast<SInt16>(p.h + dh), static_cast<SInt16>(p.v + dv));
}

void FrameRect(const Rect* r) { DrawShape(PP::ShapeKind::Rect, PP::ShapeVerb::Frame, r); }
void PaintRect(const Rect* r) { DrawShape(PP::ShapeKind::Rect, PP::ShapeVerb::Paint, r); }
void EraseRect(const Rect* r) { DrawShape(PP::ShapeKind::Rect, PP::ShapeVerb::Erase, r); }
void InvertRect(const Rect* r) { DrawShape(PP::ShapeKind::Rect, PP::ShapeVerb::Invert, r); }
// The pattern is swapped only for this one paint and then restored, so filling leaves the pen
// pattern unchanged.
void FillRect(const Rect* r, const Pattern* pat) {
    const Pattern saved = Port().state.penPat;
    Port().state.penPat = *pat;
    PaintRect(r);
    Port().state.penPat = saved;
}
void FrameOval(const Rect* r) { DrawShape(PP::ShapeKind::Oval, PP::ShapeVerb::Frame, r); }
void PaintOval(const Rect* r) { DrawShape(PP::ShapeKind::Oval, PP::ShapeVerb::Paint, r); }
void EraseOval(const Rect* r) { DrawShape(PP::ShapeKind::Oval, PP::ShapeVerb::Erase, r); }
void InvertOval(const Rect* r) { DrawShape(PP::ShapeKind::Oval, PP::ShapeVerb::Invert, r); }
void FrameRoundRect(const Rect* r, SInt16 w, SInt16 h) {
    // The oval's width goes into h and its height into v.
    DrawShape(PP::ShapeKind::RoundRect, PP::ShapeVerb::Frame, r, Point{h, w});
}
void PaintRoundRect(const Rect* r, SInt16 w, SInt16 h) {
    DrawShape(PP::ShapeKind::RoundRect, PP::ShapeVerb::Paint, r, Point{h, w});
}
void EraseRoundRect(const Rect* r, SInt16 w, SInt16 h) {
    DrawShape(PP::ShapeKind::RoundRect, PP::ShapeVerb::Erase, r, Point{h, w});
}
void InvertRoundRect(const Rect* r, SInt16 w, SInt16 h) {
    DrawShape(PP::ShapeKind::RoundRect, PP::ShapeVerb::Invert, r, Point{h, w});
}

// A region's frame is the region minus itself shrunk by the pen size.
void FrameRgn(RgnHandle rgn) {
    // For example, a 10 by 10 square with a 1 by 1 pen shrinks to 8 by 8. The ring left over is
    // painted as four disjoint rectangles.
    QDRegion inner = *rgn;
    inner.Inset(Port().state.penSize.h, Port().state.penSize.v);
    QDRegion frame = *rgn;
    frame.Subtract(inner);
    DrawRegion(PP::ShapeVerb::Paint, frame);
}
void PaintRgn(RgnHandle rgn) { DrawRegion(PP::ShapeVerb::Paint, *rgn); }
void EraseRgn(RgnHandle rgn) { DrawRegion(PP::ShapeVerb::Erase, *rgn); }
void InvertRgn(RgnHandle rgn) { DrawRegion(PP::ShapeVerb::Invert, *rgn); }
void FillRgn(RgnHandle rgn, const Pattern* pat) {
    const Pattern saved = Port().state.penPat;
    Port().state.penPat = *pat;
    PaintRgn(rgn);
    Port().state.penPat = saved;
}

// An empty rectangle sets clipAll. Without it, an empty clip region would mean no clipping at all
// instead of clipping everything.
void ClipRect(const Rect* r) {
    Port().clip.SetRect(*r);
    Port().clipAll = EmptyRect(r);
    Port().ApplyClip();
}
// Same rule as ClipRect: an empty region clips everything.
void SetClip(RgnHandle rgn) {
    Port().clip = *rgn;
    Port().clipAll = rgn->IsEmpty();
    Port().ApplyClip();
}
void GetClip(RgnHandle rgn) { *rgn = Port().clip; }

void TextFont(SInt16 font) { Port().state.text.font = font; }
// A size of 0 selects the default 12.
void TextSize(SInt16 size) { Port().state.text.size = size == 0 ? 12 : size; }
void TextFace(Style face) { Port().state.text.face = face; }
void DrawString(ConstStr255Param text) { DrawUtf8(PascalView(text)); }
void DrawText(const void* text, SInt16 firstByte, SInt16 byteCount) {
    // A null text, a negative offset or a count of zero or less draws nothing and leaves the pen
    // where it is.
    if (text == nullptr || firstByte < 0 || byteCount <= 0) return;
    DrawUtf8(std::string_view(static_cast<const char*>(text) + firstByte, static_cast<std::size_t>(byteCount)));
}
void DrawChar(char ch) { DrawUtf8(std::string_view(&ch, 1)); }
SInt16 StringWidth(ConstStr255Param text) { return TextWidthOf(PascalView(text)); }
SInt16 TextWidth(const void* text, SInt16 firstByte, SInt16 byteCount) {
    // The same bad input measures 0. Valid bytes are measured in the current port's font, size and
    // face.
    if (text == nullptr || firstByte < 0 || byteCount <= 0) return 0;
    return TextWidthOf(
        std::string_view(static_cast<const char*>(text) + firstByte, static_cast<std::size_t>(byteCount)));
}
SInt16 TextWidthOf(std::string_view utf8) { return PP::GetHost().TextWidth(utf8, Port().state.text); }
void GetFontInfo(FontInfo* info) { *info = PP::GetHost().GetFontInfo(Port().state.text); }

// Matches names exactly, case included. Unknown names, and the system face names listed, give
// systemFont.
SInt16 GetFNum(std::string_view name) {
    struct Known {
        const char* name;
        SInt16 id;
    };
    static const Known kFonts[] = {{"Geneva", kFontIDGeneva},     {"Monaco", kFontIDMonaco},
                                   {"Times", kFontIDTimes},       {"Helvetica", kFontIDHelvetica},
                                   {"Courier", kFontIDCourier},   {"Chicago", systemFont},
                                   {"Charcoal", systemFont},      {"Lucida Grande", systemFont}};
    for (const Known& k : kFonts)
        if (name == k.name) return k.id;
    return systemFont;
}

bool DrawPictureResource(ResIDT id, const Rect* dest) { return DrawImageResource(FourCC("PICT"), id, dest); }
bool PlotCIconResource(ResIDT id, const Rect* dest) { return DrawImageResource(FourCC("cicn"), id, dest); }

// A PNG starts with its 8-byte signature and the IHDR chunk: length, "IHDR",
// width and height as big-endian 32-bit numbers.
bool GetImageSize(const UInt8* png, std::size_t size, SInt16* width, SInt16* height) {
    static const UInt8 kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Needs 24 bytes: the 8-byte signature, the 4-byte length, "IHDR" at offset 12, then width at
    // offset 16 and height at offset 20.
    if (png == nullptr || size < 24 || std::memcmp(png, kSignature, 8) != 0 || std::memcmp(png + 12, "IHDR", 4) != 0)
        return false;
    auto be32 = [&](std::size_t at) {
        return (UInt32(png[at]) << 24) | (UInt32(png[at + 1]) << 16) | (UInt32(png[at + 2]) << 8) | UInt32(png[at + 3]);
    };
    const UInt32 w = be32(16), h = be32(20);
    // Zero sizes, and sizes too large for SInt16, are rejected. For example, width bytes 00 00 01
    // 00 give 256.
    if (w == 0 || h == 0 || w > 32767 || h > 32767) return false;
    *width = static_cast<SInt16>(w);
    *height = static_cast<SInt16>(h);
    return true;
}

bool GetPictureFrame(ResIDT id, Rect* frame) {
    Handle h = GetResource(FourCC("PICT"), id);
    SInt16 width = 0, height = 0;
    if (h == nullptr || *h == nullptr ||
        !GetImageSize(reinterpret_cast<const UInt8*>(*h), static_cast<std::size_t>(GetHandleSize(h)), &width, &height))
        return false;
    *frame = Rect{0, 0, height, width};
    return true;
}

// The region is ignored, and flushing happens only while the port holds a device.
void QDFlushPortBuffer(GrafPtr port, RgnHandle) {
    if (port && port->device) port->device->Flush();
}

void SetCursorKind(PP::CursorKind cursor) { PP::GetHost().SetCursor(cursor); }
// Puts back the arrow cursor through the host.
void InitCursor() { SetCursorKind(PP::CursorKind::Arrow); }
