#include "platform/host/fltk/FltkMenus.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/fltk/FltkDialogs.h"
#include "platform/host/fltk/FltkHostImpl.h"

namespace fltkhost {
namespace {

// An FLTK menu (item array) over the framework's menus. Separators ("-")
// become dividers under the item before them; each item's data keeps its
// framework menu ID and item number. An item that opens a submenu holds that
// submenu's items, found among `all` (the bar's menus; none for a popup).
class MenuArray {
public:
    void AddMenu(const PP::MenuSpec& menu, bool asSubmenu, Fl_Callback* callback,
                 const std::vector<PP::MenuSpec>& all = {}) {
        if (asSubmenu) Push(menu.title, 0, FL_SUBMENU, nullptr, 0);
        std::size_t last = kNone;  // this level's last item, for a divider under it
        for (std::size_t i = 0; i < menu.items.size(); ++i) {
            const PP::MenuItemSpec& item = menu.items[i];
            if (item.text == "-") {
                if (last != kNone) mItems[last].flags |= FL_MENU_DIVIDER;
                continue;
            }
            int flags = item.enabled ? 0 : FL_MENU_INACTIVE;
            last = mItems.size();
            if (item.submenuID != 0) {
                const auto sub = std::find_if(all.begin(), all.end(),
                                              [&](const PP::MenuSpec& m) { return m.menuID == item.submenuID; });
                if (sub == all.end()) continue;
                Push(item.text, 0, flags | FL_SUBMENU, nullptr, 0);
                AddMenu(*sub, false, callback, all);
                continue;
            }
            if (item.checked) flags |= FL_MENU_TOGGLE | FL_MENU_VALUE;
            const int shortcut = item.keyEquivalent ? FL_COMMAND | (item.keyEquivalent | 0x20) : 0;
            const auto number = static_cast<SInt16>(i + 1);
            Push(item.text, shortcut, flags, callback, (static_cast<UInt32>(menu.menuID) << 16) | UInt16(number));
        }
        mItems.push_back(Fl_Menu_Item{});  // ends the (sub)menu
    }
    void End() { mItems.push_back(Fl_Menu_Item{}); }  // ends the menu bar
    Fl_Menu_Item* Items() { return mItems.data(); }
    std::size_t Size() const { return mItems.size(); }

    static SInt16 MenuIDOf(const Fl_Menu_Item* item) { return static_cast<SInt16>(item->argument() >> 16); }
    static SInt16 NumberOf(const Fl_Menu_Item* item) { return static_cast<SInt16>(item->argument() & 0xFFFF); }

private:
    void Push(const std::string& text, int shortcut, int flags, Fl_Callback* callback, UInt32 data) {
        mLabels.push_back(FltkLabel(text));
        Fl_Menu_Item item{};
        item.text = mLabels.back().c_str();
        item.shortcut_ = shortcut;
        item.callback_ = callback;
        item.user_data_ = reinterpret_cast<void*>(static_cast<uintptr_t>(data));
        item.flags = flags;
        mItems.push_back(item);
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::deque<std::string> mLabels;  // stable addresses for the item texts
    std::vector<Fl_Menu_Item> mItems;
};

class FrameworkMenuBar final : public Fl_Menu_Bar {
public:
    FrameworkMenuBar(FltkHost& host, PP::HostWindowClient& window, int width)
        : Fl_Menu_Bar(0, 0, width, kMenuBarHeight), mHost(host), mWindow(window) {
        Rebuild();
    }

    int handle(int event) override {
        // Asked before the menus open, so that the items show their current status.
        if (event == FL_PUSH) Rebuild();
        return Fl_Menu_Bar::handle(event);
    }

    void Rebuild() {
        mArray = std::make_unique<MenuArray>();
        if (PP::MenuClient* client = mHost.MenuClient()) {
            const std::vector<PP::MenuSpec> menus = client->CurrentMenus();
            for (const PP::MenuSpec& menu : menus)
                if (!menu.submenu) mArray->AddMenu(menu, true, &Chosen, menus);
        }
        mArray->End();
        menu(mArray->Items());
        redraw();
    }

private:
    static void Chosen(Fl_Widget* widget, void*) {
        auto* bar = static_cast<FrameworkMenuBar*>(widget);
        const Fl_Menu_Item* item = bar->mvalue();
        if (item == nullptr) return;
        if (PP::MenuClient* client = bar->mHost.MenuClient())
            client->MenuChosen(MenuArray::MenuIDOf(item), MenuArray::NumberOf(item), &bar->mWindow);
    }

    FltkHost& mHost;
    PP::HostWindowClient& mWindow;
    std::unique_ptr<MenuArray> mArray;
};

// The screen row to pop `items` up at (FLTK's popup y) so that the menu lies
// within the work area of the screen at (x, y): FLTK puts the current item
// under y, and leaves a menu with a current item where that lands, even
// partly off the screen. A menu taller than the work area fills it from top to
// bottom and scrolls (FLTK's own scrolling of a menu at the screen's edge);
// the current item then lies within it, if not under the pointer.
int PopupYOnScreen(const Fl_Menu_Item* items, const Fl_Menu_Item* current, int x, int y) {
    // FLTK's menu window: its item height (the tallest label and a leading
    // of 4), its border and its height.
    constexpr int kLeading = 4;
    int itemHeight = 1, count = 0, selected = -1;
    for (const Fl_Menu_Item* item = items; item->text != nullptr; item = item->next(), ++count) {
        int labelHeight = 0;
        item->measure(&labelHeight, nullptr);
        itemHeight = std::max(itemHeight, labelHeight + kLeading);
        if (item == current) selected = count;
    }
    const int border = Fl::box_dx(FL_UP_BOX);
    const int height = (count > 0 ? itemHeight * count - kLeading : 0) + 2 * border + 3;
    const int top = selected >= 0 ? y - itemHeight / 2 - selected * itemHeight - border : y;
    int workX = 0, workY = 0, workW = 0, workH = 0;
    Fl::screen_work_area(workX, workY, workW, workH, x, y);
    const int lastTop = workY + workH - height;
    return y + std::clamp(top, std::min(workY, lastTop), std::max(workY, lastTop)) - top;
}

}  // namespace

Fl_Widget* NewMenuBar(FltkHost& host, PP::HostWindowClient& window, int width) {
    return new FrameworkMenuBar(host, window, width);
}

void RebuildMenuBar(Fl_Widget* menuBar) { static_cast<FrameworkMenuBar*>(menuBar)->Rebuild(); }

SInt16 RunPopupMenu(const PP::MenuSpec& menu, SInt16 currentItem, Point where) {
    MenuArray array;
    array.AddMenu(menu, false, nullptr);
    const Fl_Menu_Item* current = nullptr;
    for (std::size_t i = 0; i + 1 < array.Size(); ++i)
        if (MenuArray::NumberOf(&array.Items()[i]) == currentItem) current = &array.Items()[i];
    // Popup coordinates are relative to the window of the last event.
    const int dx = Fl::event_x_root() - Fl::event_x(), dy = Fl::event_y_root() - Fl::event_y();
    const int y = PopupYOnScreen(array.Items(), current, where.h, where.v);
    const Fl_Menu_Item* chosen = array.Items()->popup(where.h - dx, y - dy, nullptr, current);
    return chosen ? MenuArray::NumberOf(chosen) : 0;
}

}  // namespace fltkhost
