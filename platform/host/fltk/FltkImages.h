// PNG images of the deliverables (pictures, colour icons) and the host's own
// alert icons, decoded with FLTK's image library and kept for reuse.
#pragma once

#include "platform/powerplant/Host.h"

class Fl_Image;

namespace fltkhost {

// The image decoded and scaled to w by h; null when its bytes are not a PNG.
Fl_Image* DecodedImage(const PP::ImageRef& image, int w, int h);

// The 32 by 32 icon shown in an alert of that kind.
Fl_Image* AlertIcon(PP::AlertKind kind);

}  // namespace fltkhost
