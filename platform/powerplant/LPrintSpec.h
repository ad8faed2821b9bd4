// A print record: the pages wanted, the job's name and whether to ask the user.
#pragma once

#include <string>

#include "platform/carbon/MacTypes.h"

class LPrintSpec {
public:
    void SetPageRange(SInt16 first, SInt16 last) {
        mFirstPage = first;
        mLastPage = last;
    }
    SInt16 GetFirstPage() const { return mFirstPage; }
    SInt16 GetLastPage() const { return mLastPage; }
    void SetJobName(std::string name) { mJobName = std::move(name); }
    const std::string& GetJobName() const { return mJobName; }
    void SetShowDialog(bool show) { mShowDialog = show; }
    bool ShowsDialog() const { return mShowDialog; }

private:
    SInt16 mFirstPage = 1;
    SInt16 mLastPage = 9999;
    std::string mJobName;
    bool mShowDialog = true;
};
