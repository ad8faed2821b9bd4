#include "app/PlainDocWindow.h"

#include "app/AppCommands.h"
#include "model/DRBank.h"
#include "model/DRInst.h"
#include "platform/powerplant/LWindow.h"

namespace {

SWindowInfo PlainWindowInfo() {
    SWindowInfo info;
    info.kind = PP::WindowKind::Document;
    info.bounds = Rect{60, 40, 360, 560};
    info.title = "Dorvu";
    info.resizable = true;
    return info;
}

// An instrument's window tells the application when it goes, so that the
// floating editors it commands are handed back to the application first.
class PlainInstWindow final : public LWindow {
public:
    explicit PlainInstWindow(DRInst* inst) : LWindow(PlainWindowInfo(), inst) {}
    ~PlainInstWindow() override {
        if (LCommander* app = LCommander::GetTopCommander(); app != nullptr)
            app->ProcessCommand(cmd::InstWindowGoing, nullptr);
    }
};

}  // namespace

LWindow* MakePlainInstWindow(DRInst* inst) { return new PlainInstWindow(inst); }

LWindow* MakePlainBankWindow(DRBank* bank) { return new LWindow(PlainWindowInfo(), bank); }

void UsePlainDocWindowsWhereMissing() {
    if (DRInst::GetWindowMaker() == nullptr) DRInst::SetWindowMaker(MakePlainInstWindow);
    if (DRBank::GetWindowMaker() == nullptr) DRBank::SetWindowMaker(MakePlainBankWindow);
}
