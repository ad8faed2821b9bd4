// Rectangles and regions. A region is kept as bands: rectangles sorted by top,
// then left, every band (same top and bottom) holding disjoint, non-touching
// spans; neighbouring bands with equal spans are merged. So equal pixel sets
// have equal rectangle lists.
#include <algorithm>
#include <cstdlib>

#include "platform/powerplant/QDTypes.h"

namespace {

// Clamps a 32-bit result into the 16-bit coordinate range, so shifts saturate rather than wrap.
// For example, 32760 + 20 gives 32767 and -32760 - 20 gives -32768.
SInt16 Clamp16(SInt32 v) { return static_cast<SInt16>(std::clamp<SInt32>(v, -32768, 32767)); }

// One horizontal run [left, right) inside a band; right is exclusive.
struct Span {
    SInt16 left, right;
};

// The spans of a region inside the band [top, bottom) (the band never crosses a rectangle edge).
std::vector<Span> SpansAt(const std::vector<Rect>& rects, SInt16 top, SInt16 bottom) {
    std::vector<Span> spans;
    for (const Rect& r : rects)
        if (r.top <= top && r.bottom >= bottom) spans.push_back({r.left, r.right});
    return spans;
}

// True when x falls in a span. Right is excluded, so x == right is outside.
bool Covered(const std::vector<Span>& spans, SInt16 x) {
    for (const Span& s : spans)
        if (x >= s.left && x < s.right) return true;
    return false;
}

}  // namespace

void SetRect(Rect* r, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) {
    r->left = left;
    r->top = top;
    r->right = right;
    r->bottom = bottom;
}

void OffsetRect(Rect* r, SInt16 dh, SInt16 dv) {
    // Each edge is clamped on its own, so a rectangle pushed past the 16-bit limit gets narrower
    // instead of wrapping to the other side.
    r->left = Clamp16(r->left + dh);
    r->right = Clamp16(r->right + dh);
    r->top = Clamp16(r->top + dv);
    r->bottom = Clamp16(r->bottom + dv);
}

// A positive inset moves every edge inward and a negative one moves it outward. When the edges
// cross, the result is reset to the all-zero rectangle, so every empty inset looks the same.
void InsetRect(Rect* r, SInt16 dh, SInt16 dv) {
    r->left = Clamp16(r->left + dh);
    r->right = Clamp16(r->right - dh);
    r->top = Clamp16(r->top + dv);
    r->bottom = Clamp16(r->bottom - dv);
    if (EmptyRect(r)) *r = Rect{};
}

// Any rectangle whose bottom is not below its top, or whose right is not past its left, counts as
// empty, including inverted ones.
bool EmptyRect(const Rect* r) { return r->bottom <= r->top || r->right <= r->left; }

bool PtInRect(Point pt, const Rect* r) {
    return pt.h >= r->left && pt.h < r->right && pt.v >= r->top && pt.v < r->bottom;
}

// Takes the larger top and left and the smaller bottom and right. A disjoint or touching pair
// comes out empty and is stored as all zeros.
bool SectRect(const Rect* a, const Rect* b, Rect* result) {
    Rect s{std::max(a->top, b->top), std::max(a->left, b->left), std::min(a->bottom, b->bottom),
           std::min(a->right, b->right)};
    if (EmptyRect(&s)) {
        *result = Rect{};
        return false;
    }
    *result = s;
    return true;
}

// An empty input is ignored rather than stretched towards. This lets Bounds start from the zero
// rectangle without dragging the origin into the box.
void UnionRect(const Rect* a, const Rect* b, Rect* result) {
    if (EmptyRect(a)) {
        *result = *b;
        return;
    }
    if (EmptyRect(b)) {
        *result = *a;
        return;
    }
    *result = Rect{std::min(a->top, b->top), std::min(a->left, b->left), std::max(a->bottom, b->bottom),
                   std::max(a->right, b->right)};
}

// Compares field by field, so two differently placed empty rectangles are not equal.
bool EqualRect(const Rect* a, const Rect* b) {
    return a->top == b->top && a->left == b->left && a->bottom == b->bottom && a->right == b->right;
}

// --- QDRegion ---

QDRegion::QDRegion(const Rect& r) { SetRect(r); }

// An empty rectangle leaves the region with no rectangles at all. IsEmpty and operator== depend on
// that.
void QDRegion::SetRect(const Rect& r) {
    mRects.clear();
    if (!EmptyRect(&r)) mRects.push_back(r);
}

// Starts from the empty zero rectangle. UnionRect skips it, so the first rectangle sets the box,
// and an empty region reports all zeros.
Rect QDRegion::Bounds() const {
    Rect bounds{};
    for (const Rect& r : mRects) UnionRect(&bounds, &r, &bounds);
    return bounds;
}

bool QDRegion::Contains(Point pt) const {
    // The rectangles are disjoint, so at most one can hold the point.
    return std::any_of(mRects.begin(), mRects.end(), [&](const Rect& r) { return PtInRect(pt, &r); });
}

bool QDRegion::Intersects(const Rect& r) const {
    Rect s;
    // SectRect reports touching rectangles as disjoint, so sharing only an edge with r does not
    // count.
    return std::any_of(mRects.begin(), mRects.end(), [&](const Rect& m) { return SectRect(&m, &r, &s); });
}

void QDRegion::Offset(SInt16 dh, SInt16 dv) {
    for (Rect& r : mRects) OffsetRect(&r, dh, dv);
}

void QDRegion::Inset(SInt16 dh, SInt16 dv) {
    // Shrinking keeps the pixels whose neighbourhood of (dh, dv) lies inside;
    // growing adds every pixel within (dh, dv). Both are exact for rectangle
    // unions: shrink = complement of the grown complement within the bounds.
    if (dh == 0 && dv == 0) return;
    // A grow and a shrink cannot be done in one pass, so each axis is handled separately.
    if ((dh < 0 && dv > 0) || (dh > 0 && dv < 0)) {  // mixed: one axis at a time
        Inset(dh, 0);
        Inset(0, dv);
        return;
    }
    // Growing widens each rectangle by -dh on both sides and -dv above and below, then unions them
    // back into bands. For example, dh = -1 turns left 5, right 10 into 4, 11.
    if (dh <= 0 && dv <= 0) {
        QDRegion grown;
        for (Rect r : mRects) {
            r.left = Clamp16(r.left + dh);
            r.right = Clamp16(r.right - dh);
            r.top = Clamp16(r.top + dv);
            r.bottom = Clamp16(r.bottom - dv);
            grown.Union(QDRegion(r));
        }
        *this = grown;
        return;
    }
    // Shrinking works through the complement. A frame one pixel wider than the grow distance
    // leaves a border of outside pixels, even around a region that fills its bounds. The outside
    // is grown by (dh, dv), and what it does not reach inside the bounds is kept. For example,
    // (0,0,10,10) inset by 2 gives (2,2,8,8).
    const SInt16 gh = dh, gv = dv;
    Rect frame = Bounds();
    InsetRect(&frame, static_cast<SInt16>(-gh - 1), static_cast<SInt16>(-gv - 1));
    QDRegion outside(frame);
    outside.Subtract(*this);
    outside.Inset(static_cast<SInt16>(-gh), static_cast<SInt16>(-gv));
    QDRegion result(Bounds());
    result.Subtract(outside);
    *this = result;
}

void QDRegion::Union(const QDRegion& other) { Combine(other, Op::Union); }
void QDRegion::Subtract(const QDRegion& other) { Combine(other, Op::Subtract); }
void QDRegion::Intersect(const QDRegion& other) { Combine(other, Op::Intersect); }

// All operations share one sweep. Every edge of both regions cuts the plane into a grid. Each cell
// lies wholly inside or outside each operand, so one test per cell decides it. Runs of chosen
// cells become spans.
void QDRegion::Combine(const QDRegion& other, Op op) {
    std::vector<SInt16> ys, xs;
    const std::vector<Rect>* lists[] = {&mRects, &other.mRects};
    for (const auto* list : lists)
        for (const Rect& r : *list) {
            ys.push_back(r.top);
            ys.push_back(r.bottom);
            xs.push_back(r.left);
            xs.push_back(r.right);
        }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());

    std::vector<Rect> result;
    std::vector<Span> previous;
    std::size_t previousStart = 0;
    // Each consecutive pair of distinct y edges is a band. Empty operands give fewer than two
    // edges and hence an empty result.
    for (std::size_t yi = 0; yi + 1 < ys.size(); ++yi) {
        const SInt16 top = ys[yi], bottom = ys[yi + 1];
        const auto a = SpansAt(mRects, top, bottom), b = SpansAt(other.mRects, top, bottom);
        std::vector<Span> band;
        for (std::size_t xi = 0; xi + 1 < xs.size(); ++xi) {
            // Testing a cell's left edge is enough, because no span edge lies strictly inside the
            // cell.
            const bool inA = Covered(a, xs[xi]), inB = Covered(b, xs[xi]);
            const bool in = op == Op::Union ? (inA || inB) : op == Op::Subtract ? (inA && !inB) : (inA && inB);
            if (!in) continue;
            // A chosen cell that starts where the last span ends extends that span. This keeps
            // spans non-touching.
            if (!band.empty() && band.back().right == xs[xi])
                band.back().right = xs[xi + 1];
            else
                band.push_back({xs[xi], xs[xi + 1]});
        }
        // Merge with the band above when it touches and has the same spans.
        const bool sameAsAbove = !result.empty() && result.back().bottom == top && band.size() == previous.size() &&
                                 std::equal(band.begin(), band.end(), previous.begin(), [](const Span& p, const Span& q) {
                                     return p.left == q.left && p.right == q.right;
                                 });
        // The rectangles of a band equal to the one directly above are not added again. Instead
        // the above band's rectangles, starting at previousStart, are stretched down, keeping the
        // form canonical.
        if (sameAsAbove && !band.empty()) {
            for (std::size_t i = previousStart; i < result.size(); ++i) result[i].bottom = bottom;
            continue;
        }
        // Records where this band's rectangles begin so a following identical band can stretch
        // them.
        previousStart = result.size();
        for (const Span& s : band) result.push_back(Rect{top, s.left, bottom, s.right});
        previous = band;
    }
    mRects = std::move(result);
}

// Valid only because Combine keeps regions canonical. The same pixels always give the same
// rectangle list, so comparing lists compares pixel sets.
bool operator==(const QDRegion& a, const QDRegion& b) {
    return a.mRects.size() == b.mRects.size() &&
           std::equal(a.mRects.begin(), a.mRects.end(), b.mRects.begin(),
                      [](const Rect& p, const Rect& q) { return EqualRect(&p, &q); });
}

// --- The Mac's region calls ---

RgnHandle NewRgn() { return new QDRegion; }
// Frees a region made by NewRgn; the handle must not be used afterwards.
void DisposeRgn(RgnHandle rgn) { delete rgn; }
void CopyRgn(RgnHandle src, RgnHandle dst) { *dst = *src; }
void SetEmptyRgn(RgnHandle rgn) { rgn->SetEmpty(); }
void RectRgn(RgnHandle rgn, const Rect* r) { rgn->SetRect(*r); }
// Takes its arguments as left, top, right, bottom and reorders them into the Rect's top, left,
// bottom, right.
void SetRectRgn(RgnHandle rgn, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) {
    rgn->SetRect(Rect{top, left, bottom, right});
}
void OffsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv) { rgn->Offset(dh, dv); }
void InsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv) { rgn->Inset(dh, dv); }
// Works on a copy, so dst may be the same handle as a or b.
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
    QDRegion r = *a;
    r.Union(*b);
    *dst = r;
}
// Keeps the pixels of a that are not in b; the copy lets dst alias either input.
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
    QDRegion r = *a;
    r.Subtract(*b);
    *dst = r;
}
// Keeps the pixels in both; the copy lets dst alias either input.
void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
    QDRegion r = *a;
    r.Intersect(*b);
    *dst = r;
}
bool EmptyRgn(RgnHandle rgn) { return rgn->IsEmpty(); }
bool PtInRgn(Point pt, RgnHandle rgn) { return rgn->Contains(pt); }
// True for any overlap at all, not only when r lies wholly inside the region.
bool RectInRgn(const Rect* r, RgnHandle rgn) { return rgn->Intersects(*r); }
bool EqualRgn(RgnHandle a, RgnHandle b) { return *a == *b; }
// Returns the same pointer it filled, so the call can be used inside an expression.
Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds) {
    *bounds = rgn->Bounds();
    return bounds;
}
