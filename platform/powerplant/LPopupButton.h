// A popup button: a menu of items; its value is the chosen item (1..count,
// 0 only while it has no items). A click opens the menu through the host at
// the button; the chosen item becomes the value (and so broadcasts).
#pragma once

#include <string>
#include <vector>

#include "platform/powerplant/LControl.h"

class LPopupButton : public LControl {
public:
    static constexpr ClassIDT class_ID = FourCC("popb");

    LPopupButton(const SPaneInfo& info, MessageT message, ConstStr255Param title);
    explicit LPopupButton(LStream* stream);  // items from the layout entry
    LPopupButton(const LPopupButton& original) = default;

    SInt16 CountMenuItems() const { return static_cast<SInt16>(mItems.size()); }
    void AppendMenu(const std::string& text);
    void InsertMenuItem(const std::string& text, SInt16 afterItem);  // 0: at the top
    void DeleteMenuItem(SInt16 item);
    void DeleteAllMenuItems();
    void SetMenuItemText(SInt16 item, const std::string& text);
    std::string GetMenuItemText(SInt16 item) const;
    StringPtr GetMenuItemText(SInt16 item, Str255 outText) const;
    void SetItemEnabled(SInt16 item, bool enabled);
    // The current item's text.
    StringPtr GetDescriptor(Str255 outText) const override;

protected:
    void ClickSelf(const SMouseDownEvent& event) override;
    void HotSpotResult(SInt16) override {}
    void DrawSelf() override;

private:
    void ItemsChanged();
    SInt16 mMenuID = 0;
    std::vector<std::string> mItems;
    std::vector<bool> mEnabled;
};
