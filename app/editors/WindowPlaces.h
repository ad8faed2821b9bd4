// Where windows open before the user has moved them (a stored place then
// wins). The first document window's content starts at kFirstDocument and new
// ones step down a diagonal from there; the floating editors keep to the
// desktop's right of that window and below it, so that on a 1280 x 800 screen
// none of them overlaps another or the first document window at its standard
// size (content 45 to 475 high, 663 wide).
#pragma once

#include "platform/carbon/MacTypes.h"

namespace windowplaces {

constexpr SInt16 kFirstDocumentLeft = 3;
constexpr SInt16 kFirstDocumentTop = 45;
// The step of each new document window down and right of the one before.
constexpr SInt16 kDocumentStep = 24;

// The envelope editor's top, at the desktop's right edge.
constexpr SInt16 kUpperRowTop = 39;
// The filter editor (at the right edge) and the LFO editor (left of it): below
// the first document window's standard place.
constexpr SInt16 kLowerRowTop = 480;
// Between two editors side by side.
constexpr SInt16 kGap = 4;

}  // namespace windowplaces
