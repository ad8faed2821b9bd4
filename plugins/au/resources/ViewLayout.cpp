// The view's layout: what the unit's nib holds on the Mac.
#include "platform/augui/CAUCarbonViewNib.h"
#include "plugins/au/DorvuAU.h"
#include "plugins/au/DorvuAUBundle.h"
#include "plugins/au/DorvuAUView.h"
#include "plugins/au/resources/ViewLayout.h"

namespace {

// The part every control shares: its kind and its rectangle. Every other field keeps what
// AUViewItem's default construction gives it.
AUViewItem Item(AUViewItem::Kind kind, CRect rect) {
    AUViewItem item;
    item.kind = kind;
    item.rect = rect;
    return item;
}

// Both image names must match entries of the view's image table, which names "slider.png" and
// "sliderThumb.png".
AUViewItem Slider(CRect rect, AudioUnitParameterID parameter) {
    AUViewItem item = Item(AUViewItem::Kind::Slider, rect);
    item.image = "slider.png";
    item.handle = "sliderThumb.png";
    item.parameter = parameter;
    return item;
}

// picture is a 'PICT' number from the view's image table (131, 129 or 133), and command is one of
// the kDorvuCommand values.
AUViewItem Button(CRect rect, ResIDT picture, UInt32 command) {
    AUViewItem item = Item(AUViewItem::Kind::Button, rect);
    item.picture = picture;
    item.command = command;
    return item;
}

// Built once, on first use. The background comes first, then the headroom and voice sliders, the
// stream toggle and the Select, Clear and Reload buttons.
const AUViewLayout& Layout() {
    static const AUViewLayout layout{kDorvuAUBundleID, [] {
        AUViewItem background = Item(AUViewItem::Kind::Background, CRect(0, 0, 302, 237));
        background.image = "AUBackground.png";
        AUViewItem stream = Item(AUViewItem::Kind::Toggle, CRect(165, 181, 185, 201));
        stream.image = "stream01.png";
        stream.parameter = kDorvuAUParam_Stream;
        return std::vector<AUViewItem>{
            background,
            Slider(CRect(119, 129, 278, 145), kDorvuAUParam_Headroom),
            Slider(CRect(119, 155, 278, 171), kDorvuAUParam_Polyphony),
            stream,
            Button(CRect(79, 209, 133, 233), 131, kDorvuCommandSelect),
            Button(CRect(149, 209, 203, 233), 129, kDorvuCommandClear),
            Button(CRect(219, 209, 273, 233), 133, kDorvuCommandReload),
        };
    }()};
    return layout;
}

}  // namespace

void RegisterDorvuAUViewLayout() {
    // The function-local static makes registration happen only once, however often this is called.
    static const bool registered = [] {
        RegisterAUViewLayout(Layout());
        return true;
    }();
    (void)registered;
}
