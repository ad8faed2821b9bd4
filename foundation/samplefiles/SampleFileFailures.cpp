/*
 * Turns Pascal strings, a length byte followed by the characters, into failures, then passes each
 * one at once to the receiver or keeps it until Take returns and clears them.
 */
#include "foundation/samplefiles/SampleFileFailures.h"

#include <utility>

void SampleFileFailures::Report(ConstStr255Param text) {
    Report(SampleFileFailure{std::string(reinterpret_cast<const char*>(text + 1), text[0]), std::nullopt});
}

void SampleFileFailures::Report(ConstStr255Param text, SInt32 code) {
    Report(SampleFileFailure{std::string(reinterpret_cast<const char*>(text + 1), text[0]), code});
}

void SampleFileFailures::Report(SampleFileFailure failure) {
    if (mReceiver != nullptr)
        mReceiver(failure);
    else
        mKept.push_back(std::move(failure));
}

std::vector<SampleFileFailure> SampleFileFailures::Take() { return std::exchange(mKept, {}); }
