// A view built from its bundle's layout table (what a nib file is on the Mac):
// a background image, image sliders and image toggles bound to the unit's
// parameters, and picture buttons that send commands to HandleCommand.
// Control classes are registered by name ("<bundle identifier>.<type>").
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/augui/AUCarbonViewBase.h"
#include "platform/corefoundation/CFBundle.h"

struct AUViewItem {
    enum class Kind { Background, Slider, Toggle, Button };
    Kind kind = Kind::Background;
    CRect rect;
    const char* image = nullptr;   // a 'PICT' resource by name: background, track, toggle strip
    const char* handle = nullptr;  // sliders: the handle's image
    AudioUnitParameterID parameter = 0;
    ResIDT picture = 0;            // buttons: the picture ('PICT' by number), two images stacked
    UInt32 command = 0;            // buttons: the command they send
    const char* type = "pushbutton";  // buttons: the registered control class
};

struct AUViewLayout {
    const char* bundleID;
    std::vector<AUViewItem> items;
};

// Layouts are kept by pointer, keyed by bundle identifier.
void RegisterAUViewLayout(const AUViewLayout& layout);
const AUViewLayout* FindAUViewLayout(const std::string& bundleID);

class CAUCarbonViewNib;
using AUControlFactory = std::function<CControl*(CAUCarbonViewNib& view, const AUViewItem& item, CBitmap* picture)>;

class CAUCarbonViewNib : public AUCarbonViewBase {
public:
    using AUCarbonViewBase::AUCarbonViewBase;
    ~CAUCarbonViewNib() override;

    // Called before CreateUI with the view's bundle; registers nothing by default.
    virtual void InitWindow(CFBundleRef bundle);
    virtual void FinishWindow(CFBundleRef) {}
    virtual CFStringRef GetBundleID() = 0;
    virtual bool PatchEraseRect() { return false; }
    // A button's command; true when handled.
    virtual bool HandleCommand(EventRef event, HICommandExtended& command) = 0;

    OSStatus CreateUI(Float32 x, Float32 y) override;
    Float32Point PreferredSize() override;

    // Registers a control class under "<bundle identifier>.<type>".
    void RegisterControlClass(const std::string& type, AUControlFactory factory);
    // The controls made from the layout, in its order.
    const std::vector<CControl*>& Controls() const { return mControls; }
    // Sets the parameter controls to the unit's values now (the unit changed them).
    void SyncControlsWithParameters();

protected:
    std::string BundleIDText();

private:
    CControl* MakeControl(const AUViewItem& item);
    std::vector<std::pair<std::string, AUControlFactory>> mClasses;
    std::vector<CControl*> mControls;
    std::vector<std::pair<CControl*, CControlListener*>> mBindings;  // parameter controls and their bindings
};

// The kit's picture button: pressed while the mouse is down; its release
// sends its command to the view.
class CAUGUI_PushButton : public CKickButton, private CControlListener {
public:
    CAUGUI_PushButton(CAUCarbonViewNib& view, const CRect& size, UInt32 command, CBitmap* picture);
    static const char* GetType() { return "pushbutton"; }
    UInt32 GetCommand() const { return mCommand; }
    // A whole click (pressed, then back at rest): sends the command.
    void ControlHit(SInt16 part, UInt32 modifiers);

private:
    void valueChanged(CDrawContext*, CControl*) override;
    CAUCarbonViewNib& mView;
    UInt32 mCommand;
};

// A text pane: centred text in a colour on a background colour.
class AUStaticText : public LPane {
public:
    AUStaticText(const CRect& size, RGBColor text, RGBColor back);
    void SetText(const std::string& text);  // redraws at once when it changed
    const std::string& GetText() const { return mText; }

protected:
    void DrawSelf() override;
    bool PointIsInFrame(SInt32, SInt32) const override { return false; }

private:
    std::string mText;
    RGBColor mTextColor, mBackColor;
};
