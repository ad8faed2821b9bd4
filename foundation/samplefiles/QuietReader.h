// A chunk-file reader that shows no message: for asking whether a file is of
// a kind (and would read) before anything is said to the user, who then gets
// one clear message from the caller instead of the reader's own.
#pragma once

#include "foundation/samplefiles/CChunkFile.h"

template <class Reader>
class QuietReader final : public Reader {
public:
    using Reader::Reader;
    void DoError(ConstStr255Param, OSErr) override {}
    void DoError(ConstStr255Param) override {}
};
