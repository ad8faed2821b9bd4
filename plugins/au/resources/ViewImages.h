// The Audio Unit view's images (the VST editor's drawings): the controls' images as 'PICT' resources named "AUBackground.png",
// "sliderThumb.png", "stream01.png" and "slider.png", and the picture buttons
// ('PICT' 129, 131, 133).
#pragma once

#include <cstddef>

#include "platform/carbon/Resources.h"

const BuiltInResource* ViewImages(std::size_t* count);
