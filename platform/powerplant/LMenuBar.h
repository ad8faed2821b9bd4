// Menus and the menu bar. Items carry a command number (or none: then they
// travel as a synthetic command naming the menu and item) and an optional key
// equivalent, typed with the command key (Ctrl). An item may open a submenu:
// a menu installed in the bar as a submenu, shown only under that item. The
// host shows the bar in every document window; before a menu opens the bar
// asks the target chain (FindCommandStatus) for each item's state, and a
// chosen item goes to the target as a command.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/powerplant/Host.h"
#include "platform/powerplant/PP_Types.h"

class LMenu {
public:
    LMenu(SInt16 menuID, std::string title);

    SInt16 GetMenuID() const { return mSpec.menuID; }
    const std::string& GetTitle() const { return mSpec.title; }
    SInt16 CountItems() const { return static_cast<SInt16>(mSpec.items.size()); }

    // Appends (afterItem < 0) or inserts after afterItem (0 = at the top).
    void InsertCommand(const std::string& text, CommandT command, SInt16 afterItem = -1, char key = 0);
    // An item that opens the submenu of that ID (installed in the bar as a submenu).
    void InsertSubmenu(const std::string& text, SInt16 submenuID, SInt16 afterItem = -1);
    void RemoveItem(SInt16 item);  // 1-based; out of range is ignored
    // The item's own text. While a command's status names the item otherwise
    // (FindCommandStatus's name), the menu shows that name instead.
    void SetItemText(SInt16 item, const std::string& text);
    std::string GetItemText(SInt16 item) const;  // as last shown
    CommandT CommandFromIndex(SInt16 item) const;  // synthetic when the item has none
    SInt16 IndexFromCommand(CommandT command) const;  // 0 when absent
    void SetItemEnabled(SInt16 item, bool enabled);
    void SetItemMark(SInt16 item, bool checked);
    bool IsItemEnabled(SInt16 item) const;
    bool IsItemChecked(SInt16 item) const;
    // The command of a key equivalent (upper and lower case alike), or cmd_Nothing.
    CommandT FindKeyCommand(char key) const;

    PP::MenuSpec& Spec() { return mSpec; }
    const PP::MenuSpec& Spec() const { return mSpec; }

private:
    friend class LMenuBar;
    void InsertItem(PP::MenuItemSpec item, SInt16 afterItem);
    // Asks the target chain for the title's and every command item's state.
    void UpdateItems();

    PP::MenuSpec mSpec;
    std::vector<std::string> mOwnTexts;  // per item: the text set by the program
};

class LMenuBar {
public:
    LMenuBar();
    ~LMenuBar();
    LMenuBar(const LMenuBar&) = delete;
    LMenuBar& operator=(const LMenuBar&) = delete;

    static LMenuBar* GetCurrentMenuBar();

    // Appended; a submenu is not shown in the bar, only under its items.
    LMenu* InstallMenu(std::unique_ptr<LMenu> menu, bool asSubmenu = false);
    void RemoveMenu(SInt16 menuID);
    LMenu* FetchMenu(SInt16 menuID) const;
    const std::vector<std::unique_ptr<LMenu>>& Menus() const { return mMenus; }
    void Changed();  // tells the host to rebuild the bars

    // Asks the target chain for every item's state (text, enabled, mark); an
    // item that opens a submenu is enabled while any item of the submenu is.
    void UpdateMenus();
    // The command of a key equivalent, or cmd_Nothing.
    CommandT FindKeyCommand(char key) const;
    // Runs the command of an item through the target when it is enabled.
    bool ChooseItem(SInt16 menuID, SInt16 item);
    // The text of the item that sends a command, without a closing ellipsis;
    // empty when no item does.
    std::string CommandName(CommandT command) const;

private:
    class Bridge;
    std::vector<std::unique_ptr<LMenu>> mMenus;
    std::unique_ptr<Bridge> mBridge;
};

// Asks the target chain whether a command is enabled; runs it when it is.
// An error the command throws is shown (UHandlerErrors.h) and goes no
// further; the command then counts as taken.
bool ProcessCommandIfEnabled(CommandT command, void* param = nullptr);
