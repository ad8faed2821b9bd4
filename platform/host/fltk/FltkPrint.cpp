// Printing through FLTK's printer device: each page is drawn through a port
// device on the printer's surface.
#include <FL/Fl_Printer.H>

#include <algorithm>

#include "platform/host/fltk/FltkHostImpl.h"
#include "platform/host/fltk/FltkPort.h"

namespace fltkhost {
namespace {

class FltkPrintJob final : public PP::PrintJob {
public:
    // False when the user cancelled the print dialog or the job failed.
    bool Start(const PP::PrintRequest& request) {
        const int pages = std::max(1, request.lastPage - request.firstPage + 1);
        int from = 0, to = 0;
        mStarted = mPrinter.start_job(pages, &from, &to) == 0;
        mPageWidth = request.pageWidth;
        mPageHeight = request.pageHeight;
        return mStarted;
    }
    ~FltkPrintJob() override {
        if (mStarted) mPrinter.end_job();
    }
    Rect PageRect() const override {
        int w = 0, h = 0;
        const_cast<Fl_Printer&>(mPrinter).printable_rect(&w, &h);
        return Rect{0, 0, static_cast<SInt16>(h), static_cast<SInt16>(w)};
    }
    PP::PortDevice* BeginPage() override {
        if (!mStarted || mPrinter.start_page() != 0) return nullptr;
        FitPageToPaper();
        mPort = std::make_unique<FltkPort>(0, 0);
        return mPort.get();
    }
    void EndPage() override {
        mPort.reset();
        if (mStarted) mPrinter.end_page();
    }

private:
    // A page larger than the paper's printable area is drawn smaller, whole.
    void FitPageToPaper() {
        int w = 0, h = 0;
        if (mPageWidth <= 0 || mPageHeight <= 0 || mPrinter.printable_rect(&w, &h) != 0) return;
        const float scale = std::min({1.0f, float(w) / float(mPageWidth), float(h) / float(mPageHeight)});
        if (scale < 1.0f) mPrinter.scale(scale, scale);
    }

    Fl_Printer mPrinter;
    bool mStarted = false;
    int mPageWidth = 0;
    int mPageHeight = 0;
    std::unique_ptr<FltkPort> mPort;
};

}  // namespace

// Paper and orientation are chosen in the print dialog itself.
bool FltkHost::PageSetup() { return true; }

std::unique_ptr<PP::PrintJob> FltkHost::StartPrintJob(const PP::PrintRequest& request) {
    auto job = std::make_unique<FltkPrintJob>();
    if (!job->Start(request)) return nullptr;
    return job;
}

}  // namespace fltkhost
