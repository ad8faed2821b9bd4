// The framework's classes under their layout class IDs.
#include "platform/powerplant/LAttachments.h"
#include "platform/powerplant/LCaption.h"
#include "platform/powerplant/LCheckBox.h"
#include "platform/powerplant/LCheckBoxGroupBox.h"
#include "platform/powerplant/LDialogBox.h"
#include "platform/powerplant/LEditField.h"
#include "platform/powerplant/LPicture.h"
#include "platform/powerplant/LPopupButton.h"
#include "platform/powerplant/LPrintout.h"
#include "platform/powerplant/LProgressBar.h"
#include "platform/powerplant/LRadioButton.h"
#include "platform/powerplant/LScrollerView.h"
#include "platform/powerplant/LSlider.h"
#include "platform/powerplant/LStdButton.h"
#include "platform/powerplant/LTabGroup.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/URegistrar.h"

// Registers each pane class through RegisterClass_ and each attachment through
// RegisterAttachment_, all with the registrar, under their layout class IDs.
void PP::RegisterFrameworkClasses() {
    RegisterClass_(LPane);
    RegisterClass_(LView);
    RegisterClass_(LWindow);
    RegisterClass_(LDialogBox);
    RegisterClass_(LCaption);
    // LCaption is registered a second time under the extra ID "cap1", using the same
    // CreatePane<LCaption> factory, so both IDs build a caption.
    URegistrar::RegisterClass(FourCC("cap1"), &URegistrar::CreatePane<LCaption>);
    RegisterClass_(LStaticText);
    RegisterClass_(LPicture);
    RegisterClass_(LStdButton);
    RegisterClass_(LTextButton);
    RegisterClass_(LCheckBox);
    RegisterClass_(LRadioButton);
    // LRadioGroup goes through RegisterAttachment_ rather than RegisterClass_, as do the three
    // attachments at the end.
    RegisterAttachment_(LRadioGroup);
    RegisterClass_(LCheckBoxGroupBox);
    RegisterClass_(LGroupBox);
    RegisterClass_(LPopupButton);
    RegisterClass_(LSlider);
    RegisterClass_(LProgressBar);
    RegisterClass_(LEditField);
    RegisterClass_(LEditText);
    RegisterClass_(LScrollerView);
    RegisterClass_(LTabGroup);
    RegisterClass_(LPlaceHolder);
    RegisterClass_(LPrintout);
    RegisterAttachment_(LKeyScrollAttachment);
    RegisterAttachment_(LColorEraseAttachment);
    RegisterAttachment_(LUndoer);
}
