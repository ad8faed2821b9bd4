/*
 * A placeholder borrows a pane from another view: it records the pane's superview, location and
 * size, then gives them back on RemoveOccupant or on its own destruction. A printout is built from
 * a layout at page size. CountPages and ScrollOccupantsToPage walk its placeholders. DoPrintJob
 * gets a job from the host, and for each page it scrolls the occupants, points its own port at the
 * page's device and draws the whole printout.
 */
#include "platform/powerplant/LPrintout.h"

#include <algorithm>
#include <functional>

#include "platform/carbon/LException.h"
#include "platform/powerplant/Host.h"
#include "platform/powerplant/Layout.h"
#include "platform/powerplant/UReanimator.h"

namespace {
// The walk is depth-first. It does not descend into a placeholder, so panes inside an occupant are
// never visited.
void ForEachPlaceHolder(LView* view, const std::function<void(LPlaceHolder*)>& visit) {
    for (LPane* sub : view->GetSubPanes()) {
        if (auto* holder = dynamic_cast<LPlaceHolder*>(sub)) visit(holder);
        else if (auto* subView = dynamic_cast<LView*>(sub)) ForEachPlaceHolder(subView, visit);
    }
}
}  // namespace

// --- LPlaceHolder ---

LPlaceHolder::LPlaceHolder(LStream* stream) : LView(stream) {}

LPlaceHolder::~LPlaceHolder() { RemoveOccupant(); }

void LPlaceHolder::InstallOccupant(LPane* occupant, SInt16 alignment) {
    // Any earlier occupant is sent back first, so a placeholder holds at most one pane.
    RemoveOccupant();
    if (occupant == nullptr) return;
    mOccupant = occupant;
    // These are recorded before PutInside changes the superview, so they describe the pane's
    // original home.
    mOriginalSuper = occupant->GetSuperView();
    mOriginalLocation = occupant->GetLocationInSuperImage();
    occupant->GetFrameSize(mOriginalSize);
    occupant->PutInside(this);
    occupant->PlaceInSuperImageAt(0, 0, false);
    // Any alignment other than kAlignNone stretches the occupant to fill the placeholder's frame.
    if (alignment != kAlignNone) occupant->ResizeFrameTo(mFrameSize.width, mFrameSize.height, false);
}

void LPlaceHolder::RemoveOccupant() {
    if (mOccupant == nullptr) return;
    LPane* occupant = mOccupant;
    // The field is cleared before the pane moves, so a second RemoveOccupant, such as the one in
    // the destructor, does nothing.
    mOccupant = nullptr;
    occupant->PutInside(mOriginalSuper);
    occupant->PlaceInSuperImageAt(mOriginalLocation.h, mOriginalLocation.v, false);
    occupant->ResizeFrameTo(mOriginalSize.width, mOriginalSize.height, false);
}

// --- LPrintout ---

LPrintout::LPrintout() { mVisible = triState_On; }

// A printout has no superview to make it visible, so it starts On rather than Latent.
LPrintout::LPrintout(LStream* stream) : LView(stream) { mVisible = triState_On; }

LPrintout* LPrintout::CreatePrintout(ResIDT layoutID) {
    const SLayout* layout = ULayouts::Find(layoutID);
    // A missing layout throws err_NilPointer before anything is allocated.
    if (layout == nullptr) LException::Throw(err_NilPointer);
    auto* printout = new LPrintout;
    const Rect& page = layout->window.bounds;
    // The page is the layout window's bounds: a rectangle from 0 to 612 across and 0 to 792 down
    // gives a 612×792 frame.
    printout->mFrameSize = SDimension16{static_cast<SInt16>(page.right - page.left),
                                        static_cast<SInt16>(page.bottom - page.top)};
    // The image equals the frame, so the printout itself never scrolls.
    printout->mImageSize = SDimension32{printout->mFrameSize.width, printout->mFrameSize.height};
    try {
        UReanimator::CreatePanes(layoutID, printout, nullptr);
        printout->FinishCreate();
    } catch (...) {
        delete printout;
        throw;
    }
    return printout;
}

SInt16 LPrintout::CountPages() {
    SInt32 pages = 1;
    ForEachPlaceHolder(this, [&](LPlaceHolder* holder) {
        auto* view = dynamic_cast<LView*>(holder->GetOccupant());
        if (view == nullptr) return;
        SDimension32 image;
        view->GetImageSize(image);
        SDimension16 frame;
        holder->GetFrameSize(frame);
        // This is a rounded-up division: an image 2500 high in a placeholder 1000 high needs
        // (2500+999)/1000 = 3 pages. Placeholders of height 0 or less are skipped.
        if (frame.height > 0) pages = std::max<SInt32>(pages, (image.height + frame.height - 1) / frame.height);
    });
    // The count is capped at 9999, the same as LPrintSpec's default last page.
    return static_cast<SInt16>(std::min<SInt32>(pages, 9999));
}

void LPrintout::ScrollOccupantsToPage(SInt16 page) {
    ForEachPlaceHolder(this, [&](LPlaceHolder* holder) {
        auto* view = dynamic_cast<LView*>(holder->GetOccupant());
        if (view == nullptr) return;
        SDimension16 frame;
        holder->GetFrameSize(frame);
        SDimension32 image;
        view->GetImageSize(image);
        // An occupant that fits its place (a heading) shows on every page.
        const SInt32 top = image.height <= frame.height ? 0 : SInt32(page - 1) * frame.height;
        // Only vertical scrolling happens; the horizontal position is reset to 0.
        view->ScrollImageTo(0, top, false);
    });
}

bool LPrintout::DoPrintJob() {
    PP::PrintRequest request;
    request.jobName = mPrintSpec.GetJobName();
    // The host's dialog and the job say how many pages there are, not the
    // spec's "up to the end".
    request.firstPage = mPrintSpec.GetFirstPage();
    // With 3 pages and the default last page of 9999, the job prints pages 1 to 3.
    request.lastPage = std::min(CountPages(), mPrintSpec.GetLastPage());
    request.showDialog = mPrintSpec.ShowsDialog();
    request.pageWidth = mFrameSize.width;
    request.pageHeight = mFrameSize.height;
    std::unique_ptr<PP::PrintJob> job = PP::GetHost().StartPrintJob(request);
    if (!job) return false;
    // A first page below 1 counts as 1. A first page past the last prints nothing but still
    // returns true.
    for (SInt16 page = std::max<SInt16>(1, request.firstPage); page <= request.lastPage; ++page) {
        PP::PortDevice* device = job->BeginPage();
        // When the host gives no device, the job stops early, yet it still returns true and
        // scrolls back.
        if (device == nullptr) break;
        ScrollOccupantsToPage(page);
        // The saver puts the previous port back at the end of each page.
        StPortSaver savePort;
        mPort.device = device;
        // Each page starts from a fresh draw state, so nothing carries over from the page before.
        mPort.state = DrawState{};
        SetPort(&mPort);
        Draw(nullptr);
        // The device is detached before EndPage, so the port does not keep a page's device.
        mPort.device = nullptr;
        job->EndPage();
    }
    // Occupants always return to page 1 afterwards, even after an early stop.
    ScrollOccupantsToPage(1);
    return true;
}
