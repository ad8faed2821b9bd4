#include "model/import/ImportHelpers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/CDRE.h"
#include "foundation/utilities/StringUtils.h"
#include "foundation/windows/CProgressWindow.h"
#include "platform/carbon/LException.h"

namespace import {

namespace {

constexpr CommandT kRedrawNow = 1201;

bool OnlyDots(ConstStr255Param name) {
    for (int i = 1; i <= name[0]; ++i) {
        if (name[i] != '.') return false;
    }
    return true;
}

void NumberText(SInt32 n, Str255 out) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(n));
    CToPascalStr(digits, out);
}

// Cuts a name to length bytes.
void Cut(Str255 name, int length) {
    if (name[0] > length) name[0] = static_cast<UInt8>(length);
}

}  // namespace

SInt32 FolderDirID(const FSSpec& folder) {
    const std::string path = FSSpecToPath(folder);
    return path.empty() ? 0 : DirIDForPath(path);
}

bool UniqueSpecInFolder(SInt32 dirID, ConstStr255Param base, ConstStr255Param fallback, int maxLength,
                        FSSpec* out) {
    Str255 name;
    StringCopy(base[0] == 0 || OnlyDots(base) ? fallback : base, name);
    Cut(name, maxLength);
    Str255 candidate;
    StringCopy(name, candidate);
    for (SInt32 n = 1; n < 100000; ++n) {
        const OSErr err = FSMakeFSSpec(kLocalVolumeRefNum, dirID, candidate, out);
        if (err == fnfErr) return true;
        if (err != noErr) return false;
        Str255 number;
        NumberText(n, number);
        StringCopy(name, candidate);
        Cut(candidate, maxLength - 1 - number[0]);
        StringJoin(candidate, " "_p);
        StringJoin(candidate, number);
    }
    return false;
}

void FillDecibelTable(CDRE* engine, double table[128]) {
    std::unique_ptr<CDRE> temporary;
    if (engine == nullptr) {
        temporary.reset(new CDRE(nullptr));
        engine = temporary.get();
    }
    unsigned char curve[256];
    engine->SetAmpMap(curve);
    table[0] = 96.0;
    for (int k = 1; k < 128; ++k) table[k] = 20.0 * std::log10(double(curve[255]) / double(curve[2 * k + 1]));
}

SInt8 NearestLevel(const double table[128], double target, double scale) {
    int best = 0;
    double bestDistance = 0;
    for (int k = 0; k < 128; ++k) {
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
