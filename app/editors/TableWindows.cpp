/*
 * Registers the table windows' pane and window classes with the framework, then the table layouts,
 * then gives DRInst and DRBank the functions that make their windows.
 */
#include "app/editors/TableWindows.h"

#include "app/editors/CIntegerPopupMenu.h"
#include "app/editors/CQuickSetInstWindow.h"
#include "app/editors/CStdView.h"
#include "app/editors/DRBankWindow.h"
#include "app/editors/DRInstWindow.h"
#include "app/editors/LDRCaption.h"
#include "app/editors/LDREditText.h"
#include "app/resources/TableLayouts.h"
#include "model/DRBank.h"
#include "model/DRInst.h"
#include "platform/powerplant/URegistrar.h"

void RegisterTableWindows() {
    RegisterClass_(DRInstWindow);
    RegisterClass_(DRBankWindow);
    RegisterClass_(LDREditText);
    RegisterClass_(LDRCaption);
    RegisterClass_(CStdView);
    RegisterClass_(CQuickSetInstWindow);
    RegisterClass_(CIntegerPopupMenu);  // the quick-set dialog's row and value popups
    RegisterTableLayouts();
    // Static Make members passed as function pointers: instruments get DRInstWindow's, banks
    // DRBankWindow's.
    DRInst::SetWindowMaker(&DRInstWindow::Make);
    DRBank::SetWindowMaker(&DRBankWindow::Make);
}
