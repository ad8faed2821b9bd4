// Printing. A printout is a top view built from a layout, one page in size;
// placeholders in it take a view from a window for the length of the job (the
// view goes back afterwards). DoPrintJob prints as many pages as the tallest
// occupant needs, scrolling each occupant taller than its placeholder by the
// placeholder's height per page; one that fits (a heading) shows on every page.
#pragma once

#include <string>

#include "platform/powerplant/LPrintSpec.h"
#include "platform/powerplant/LView.h"
#include "platform/powerplant/Quickdraw.h"

enum : SInt16 { kAlignNone = -1, kAlignTopLeft = 0 };

class LPlaceHolder : public LView {
public:
    static constexpr ClassIDT class_ID = FourCC("plac");

    explicit LPlaceHolder(LStream* stream);
    ~LPlaceHolder() override;

    // Moves the pane in (alignment kAlignNone keeps its size; else it fills the placeholder).
    void InstallOccupant(LPane* occupant, SInt16 alignment = kAlignNone);
    void RemoveOccupant();  // back where it came from
    LPane* GetOccupant() const { return mOccupant; }

private:
    LPane* mOccupant = nullptr;
    LView* mOriginalSuper = nullptr;
    SPoint32 mOriginalLocation;
    SDimension16 mOriginalSize;
};

class LPrintout : public LView {
public:
    static constexpr ClassIDT class_ID = FourCC("prnt");

    explicit LPrintout(LStream* stream);
    LPrintout();
    // Builds a printout from a layout (its window entry gives the page size);
    // throws 'nilP' when there is none.
    static LPrintout* CreatePrintout(ResIDT layoutID);

    void SetPrintSpec(const LPrintSpec& spec) { mPrintSpec = spec; }
    LPrintSpec& GetPrintSpec() { return mPrintSpec; }
    GrafPort* GetGrafPort() { return &mPort; }
    SInt16 CountPages();
    // False when the host refused or cancelled the job.
    bool DoPrintJob();

private:
    void ScrollOccupantsToPage(SInt16 page);
    LPrintSpec mPrintSpec;
    GrafPort mPort;
};
