/*
 * Copies the failure's text into a Pascal string, cut at 255 bytes, and shows it in an alert,
 * adding the code when the failure has one.
 */
#include "model/SampleFileAlerts.h"

#include <algorithm>
#include <cstring>

#include "foundation/windows/CError.h"

void ShowSampleFileFailure(const SampleFileFailure& failure) {
    Str255 text;
    text[0] = static_cast<unsigned char>(std::min<std::size_t>(failure.text.size(), 255));
    std::memcpy(text + 1, failure.text.data(), text[0]);
    if (failure.code)
        CError::DoError(text, *failure.code);
    else
        CError::DoError(text);
}
