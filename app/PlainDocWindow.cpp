#include "app/PlainDocWindow.h"

#include "model/DRBank.h"
#include "model/DRInst.h"
#include "platform/powerplant/LWindow.h"

namespace {

LWindow* MakePlainWindow(LCommander* document) {
    SWindowInfo info;
    info.kind = PP::WindowKind::Document;
    info.bounds = Rect{60, 40, 360, 560};
    info.title = "Dorvu";
    info.resizable = true;
    return new LWindow(info, document);
}

}  // namespace

LWindow* MakePlainInstWindow(DRInst* inst) { return MakePlainWindow(inst); }

LWindow* MakePlainBankWindow(DRBank* bank) { return MakePlainWindow(bank); }

void UsePlainDocWindowsWhereMissing() {
    if (DRInst::GetWindowMaker() == nullptr) DRInst::SetWindowMaker(MakePlainInstWindow);
    if (DRBank::GetWindowMaker() == nullptr) DRBank::SetWindowMaker(MakePlainBankWindow);
}
