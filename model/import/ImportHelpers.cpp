/*
 * Helpers the imports share: a folder's directory ID, a level-to-decibel table taken from the
 * engine's amplitude curve with a nearest-level search over it, and a progress window that
 * ImportProgress owns for its lifetime.
 */
#include "model/import/ImportHelpers.h"

#include <cmath>
#include <memory>

#include "engine/CDRE.h"
#include "foundation/utilities/StringUtils.h"
#include "foundation/windows/CProgressWindow.h"
#include "platform/carbon/LException.h"

namespace import {

namespace {

constexpr CommandT kRedrawNow = 1201;

}  // namespace

SInt32 FolderDirID(const FSSpec& folder) {
    const std::string path = FSSpecToPath(folder);
    return path.empty() ? 0 : DirIDForPath(path);
}

void FillDecibelTable(CDRE* engine, double table[128]) {
    // A temporary engine, when one is needed, is freed on return.
    std::unique_ptr<CDRE> temporary;
    if (engine == nullptr) {
        temporary.reset(new CDRE(nullptr));
        engine = temporary.get();
    }
    unsigned char curve[256];
    engine->SetAmpMap(curve);
    table[0] = 96.0;
    // Level k uses curve entry 2k + 1 against entry 255, so level 127 is 0 dB.
    for (int k = 1; k < 128; ++k) table[k] = 20.0 * std::log10(double(curve[255]) / double(curve[2 * k + 1]));
}

SInt8 NearestLevel(const double table[128], double target, double scale) {
    int best = 0;
    double bestDistance = 0;
    for (int k = 0; k < 128; ++k) {
        // Truncation makes every distance under 1 count as 0, and only a strictly smaller distance
        // replaces the best, so the lowest of the tied levels wins.
        const double distance = std::fabs(std::trunc(scale * table[k] - target));
        if (k == 0 || distance < bestDistance) {
            best = k;
            bestDistance = distance;
        }
    }
    return static_cast<SInt8>(best);
}

ImportProgress::ImportProgress(SInt32 max, ConstStr255Param message) {
    LWindow* window = CStdWindow::CreateWindow(kProgressWindowLayout, nullptr);
    mWindow = dynamic_cast<CProgressWindow*>(window);
    // A window of another class is deleted before throwing, so it does not leak.
    if (mWindow == nullptr) {
        delete window;
        LException::Throw(err_NilPointer);
    }
    mWindow->SetMinMax(0, max);
    mWindow->SetMessage(message);
    mWindow->SetValue(0);
    mWindow->Show();
    Redraw();
}

ImportProgress::~ImportProgress() { delete mWindow; }

void ImportProgress::SetRange(SInt32 max) { mWindow->SetMinMax(0, max); }

void ImportProgress::SetMessage(ConstStr255Param message) {
    mWindow->SetMessage(message);
    mWindow->SetValue(0);
    Redraw();
}

void ImportProgress::SetValue(SInt32 value) { mWindow->SetValue(value); }

void ImportProgress::Redraw() { mWindow->ObeyCommand(kRedrawNow, nullptr); }

}  // namespace import
