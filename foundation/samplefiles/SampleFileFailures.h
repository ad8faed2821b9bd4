// What a sample file's reader or writer met when a step failed: the words the
// user is shown and, when the step has one, the code shown after them. The
// readers show nothing themselves: each failure goes, as it happens, to the
// receiver their caller gave (which shows it), or, without one, is kept for
// the caller to take.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/carbon/MacTypes.h"

struct SampleFileFailure {
    std::string text;
    std::optional<SInt32> code;
    bool operator==(const SampleFileFailure&) const = default;
};

class SampleFileFailures {
public:
    using Receiver = void (*)(const SampleFileFailure&);
    explicit SampleFileFailures(Receiver receiver) : mReceiver(receiver) {}

    void Report(ConstStr255Param text);
    void Report(ConstStr255Param text, SInt32 code);
    // The failures kept (when there is no receiver), in order; forgets them.
    std::vector<SampleFileFailure> Take();

private:
    void Report(SampleFileFailure failure);

    Receiver mReceiver;
    std::vector<SampleFileFailure> mKept;
};

// No receiver: the reader's failures are kept, and shown to no one unless the
// caller takes them (for asking whether a file is of a kind before anything
// is said to the user, or for a caller that reports in words of its own).
inline constexpr SampleFileFailures::Receiver kKeepFailures = nullptr;
