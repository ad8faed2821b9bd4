// QuickDraw-like value types of the drawing port: colours, patterns, text
// styles, font metrics and regions (kept as lists of disjoint rectangles).
// No toolkit header: hosts translate these into their own drawing calls.
#pragma once

#include <string>
#include <vector>

#include "platform/carbon/MacTypes.h"

struct RGBColor {
    UInt16 red = 0;
    UInt16 green = 0;
    UInt16 blue = 0;
    friend bool operator==(const RGBColor&, const RGBColor&) = default;
};

inline constexpr RGBColor kBlackColor{0, 0, 0};
inline constexpr RGBColor kWhiteColor{0xFFFF, 0xFFFF, 0xFFFF};

// An 8 by 8 one-bit pattern, row 0 first, most significant bit leftmost.
struct Pattern {
    UInt8 pat[8]{};
    friend bool operator==(const Pattern&, const Pattern&) = default;
};

inline constexpr Pattern kBlackPattern{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
inline constexpr Pattern kWhitePattern{{0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr Pattern kGrayPattern{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
inline constexpr Pattern kLightGrayPattern{{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}};
inline constexpr Pattern kDarkGrayPattern{{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}};

// Text face bits (a Style is a set of them).
using Style = UInt8;
enum : Style {
    normal = 0,
    bold = 1,
    italic = 2,
    underline = 4,
    outline = 8,
    shadow = 16,
    condense = 32,
    extend = 64,
};

// Font numbers the framework knows; hosts map them to their own faces.
enum : SInt16 {
    systemFont = 0,
    applFont = 1,
    kFontIDGeneva = 3,
    kFontIDMonaco = 4,
    kFontIDTimes = 20,
    kFontIDHelvetica = 21,
    kFontIDCourier = 22,
};

// Text justification of the text traits.
enum : SInt16 { teFlushDefault = 0, teCenter = 1, teFlushRight = -1, teFlushLeft = -2 };

struct FontInfo {
    SInt16 ascent = 0;
    SInt16 descent = 0;
    SInt16 widMax = 0;
    SInt16 leading = 0;
};

// Font, size and face: what text measuring and drawing depend on.
struct TextStyle {
    SInt16 font = systemFont;
    SInt16 size = 12;
    Style face = normal;
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// Transfer modes the port supports: copy the pen's colour, or invert (XOR).
enum class TransferMode : UInt8 { Copy, Invert };

// Everything a host needs to draw one primitive; the port resolves it.
struct DrawState {
    Point penSize{1, 1};  // v = height, h = width
    Pattern penPat = kBlackPattern;
    TransferMode mode = TransferMode::Copy;
    RGBColor fore = kBlackColor;
    RGBColor back = kWhiteColor;
    TextStyle text;
};

// --- Rectangle helpers (QuickDraw semantics: right and bottom are exclusive) ---
void SetRect(Rect* r, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom);
void OffsetRect(Rect* r, SInt16 dh, SInt16 dv);
void InsetRect(Rect* r, SInt16 dh, SInt16 dv);
bool EmptyRect(const Rect* r);
bool PtInRect(Point pt, const Rect* r);
bool SectRect(const Rect* a, const Rect* b, Rect* result);  // false (and empty) when disjoint
void UnionRect(const Rect* a, const Rect* b, Rect* result);
bool EqualRect(const Rect* a, const Rect* b);

// A region: a set of pixels kept as disjoint rectangles in horizontal bands
// (sorted by top, then left), so equal sets compare equal.
class QDRegion {
public:
    QDRegion() = default;
    explicit QDRegion(const Rect& r);

    bool IsEmpty() const { return mRects.empty(); }
    Rect Bounds() const;  // the bounding box; all zero when empty
    const std::vector<Rect>& Rects() const { return mRects; }
    bool Contains(Point pt) const;
    bool Intersects(const Rect& r) const;

    void SetEmpty() { mRects.clear(); }
    void SetRect(const Rect& r);
    void Offset(SInt16 dh, SInt16 dv);
    void Inset(SInt16 dh, SInt16 dv);  // positive shrinks, negative grows
    void Union(const QDRegion& other);
    void Subtract(const QDRegion& other);
    void Intersect(const QDRegion& other);

    friend bool operator==(const QDRegion& a, const QDRegion& b);

private:
    enum class Op { Union, Subtract, Intersect };
    void Combine(const QDRegion& other, Op op);
    std::vector<Rect> mRects;
};

// The Mac's region calls over QDRegion. A RgnHandle is owned by whoever made
// it with NewRgn and given back with DisposeRgn.
using RgnHandle = QDRegion*;
RgnHandle NewRgn();
void DisposeRgn(RgnHandle rgn);
void CopyRgn(RgnHandle src, RgnHandle dst);
void SetEmptyRgn(RgnHandle rgn);
void RectRgn(RgnHandle rgn, const Rect* r);
void SetRectRgn(RgnHandle rgn, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom);
void OffsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv);
void InsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv);
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
bool EmptyRgn(RgnHandle rgn);
bool PtInRgn(Point pt, RgnHandle rgn);
bool RectInRgn(const Rect* r, RgnHandle rgn);
bool EqualRgn(RgnHandle a, RgnHandle b);
Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds);
