// The plain-block sample fetch (see VoiceFetch.h) eight frames at a time with
// AVX2 (loads and shuffles, gathers only for mono voices that step over two
// frames), on processors that have them. Integer arithmetic only, so it
// gives exactly the scalar fetch's values.
#pragma once

#include "platform/carbon/MacTypes.h"

namespace fetch {

using PlainFn = void (*)(const char*, UInt64, UInt64, int, SInt32*, SInt32*);

// The vector fetch for a sample width (1..4 bytes) and channel count (1 or 2),
// or null when the processor lacks AVX2. It takes increments below 2^26.
PlainFn VectorPlainFetch(int bytes, int channels);
constexpr UInt64 kVectorIncrementLimit = UInt64(1) << 26;

}  // namespace fetch
