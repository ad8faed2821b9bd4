/*
 * Keeps menus as specs that the host draws. LMenu holds the item specs plus each item's
 * program-set text. LMenuBar owns the menus and registers a Bridge as the host's menu client.
 * Before the host shows the menus, the Bridge runs UpdateMenus, which asks the target (or else the
 * top commander) for each item's status. A chosen item or key equivalent comes back as a command
 * run through ProcessCommandIfEnabled.
 */
#include "platform/powerplant/LMenuBar.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/powerplant/LCommander.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/UDeferred.h"
#include "platform/powerplant/UHandlerErrors.h"

namespace {
LMenuBar* gMenuBar = nullptr;

// Falls back to the top commander, so status queries and commands still reach a commander when no
// target is set.
LCommander* CommandTarget() {
    LCommander* target = LCommander::GetTarget();
    return target ? target : LCommander::GetTopCommander();
}

struct ItemStatus {
    Boolean enabled = false;
    Boolean usesMark = false;
    UInt16 mark = noMark;
    Str255 name{};
};

ItemStatus StatusOf(CommandT command) {
    // With no commander at all, the status keeps these defaults: disabled, unmarked and unnamed.
    ItemStatus status;
    if (LCommander* target = CommandTarget())
        target->ProcessCommandStatus(command, status.enabled, status.usesMark, status.mark, status.name);
    return status;
}
}  // namespace

// --- LMenu ---

LMenu::LMenu(SInt16 menuID, std::string title) {
    mSpec.menuID = menuID;
    mSpec.title = std::move(title);
}

void LMenu::InsertCommand(const std::string& text, CommandT command, SInt16 afterItem, char key) {
    PP::MenuItemSpec item;
    item.text = text;
    item.command = command;
    item.keyEquivalent = key;
    InsertItem(std::move(item), afterItem);
}

void LMenu::InsertSubmenu(const std::string& text, SInt16 submenuID, SInt16 afterItem) {
    PP::MenuItemSpec item;
    item.text = text;
    item.submenuID = submenuID;
    InsertItem(std::move(item), afterItem);
}

void LMenu::InsertItem(PP::MenuItemSpec item, SInt16 afterItem) {
    auto& items = mSpec.items;
    // afterItem is 1-based, so inserting after item k lands at index k, and values past the end
    // append; afterItem 2 in a 5-item menu makes the new item number 3.
    const std::size_t at = afterItem < 0 ? items.size() : std::min<std::size_t>(afterItem, items.size());
    // mOwnTexts is kept index for index with the items, so every insert and erase changes both.
    mOwnTexts.insert(mOwnTexts.begin() + static_cast<std::ptrdiff_t>(at), item.text);
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
}

void LMenu::RemoveItem(SInt16 item) {
    if (item < 1 || item > CountItems()) return;
    mSpec.items.erase(mSpec.items.begin() + (item - 1));
    mOwnTexts.erase(mOwnTexts.begin() + (item - 1));
}

void LMenu::SetItemText(SInt16 item, const std::string& text) {
    if (item < 1 || item > CountItems()) return;
    mSpec.items[item - 1].text = text;
    mOwnTexts[item - 1] = text;
}

std::string LMenu::GetItemText(SInt16 item) const {
    return item >= 1 && item <= CountItems() ? mSpec.items[item - 1].text : std::string();
}

CommandT LMenu::CommandFromIndex(SInt16 item) const {
    if (item < 1 || item > CountItems()) return cmd_Nothing;
    const CommandT command = mSpec.items[item - 1].command;
    // An item with no command gets a synthetic one built from the menu ID and the item's position.
    return command != cmd_Nothing ? command : SyntheticCommandFor(mSpec.menuID, item);
}

SInt16 LMenu::IndexFromCommand(CommandT command) const {
    // The first item that sends the command wins, synthetic commands included.
    for (SInt16 i = 1; i <= CountItems(); ++i)
        if (CommandFromIndex(i) == command) return i;
    return 0;
}

void LMenu::SetItemEnabled(SInt16 item, bool enabled) {
    if (item >= 1 && item <= CountItems()) mSpec.items[item - 1].enabled = enabled;
}
void LMenu::SetItemMark(SInt16 item, bool checked) {
    if (item >= 1 && item <= CountItems()) mSpec.items[item - 1].checked = checked;
}
bool LMenu::IsItemEnabled(SInt16 item) const {
    return item >= 1 && item <= CountItems() && mSpec.items[item - 1].enabled;
}
bool LMenu::IsItemChecked(SInt16 item) const {
    return item >= 1 && item <= CountItems() && mSpec.items[item - 1].checked;
}

CommandT LMenu::FindKeyCommand(char key) const {
    // Both sides go through unsigned char before tolower, so characters above 127 are valid
    // arguments.
    const int wanted = std::tolower(static_cast<unsigned char>(key));
    for (SInt16 i = 1; i <= CountItems(); ++i) {
        const char k = mSpec.items[i - 1].keyEquivalent;
        if (k != 0 && std::tolower(static_cast<unsigned char>(k)) == wanted) return CommandFromIndex(i);
    }
    return cmd_Nothing;
}

// --- The host's view of the bar ---

class LMenuBar::Bridge final : public PP::MenuClient {
public:
    explicit Bridge(LMenuBar& bar) : mBar(bar) {}
    std::vector<PP::MenuSpec> CurrentMenus() override {
        PP::RunContained([this] { mBar.UpdateMenus(); });  // else the menus show their last states
        std::vector<PP::MenuSpec> specs;
        // The host gets copies of the specs, taken after the update.
        for (const auto& menu : mBar.mMenus) specs.push_back(menu->Spec());
        return specs;
    }
    void MenuChosen(SInt16 menuID, SInt16 item, PP::HostWindowClient*) override { mBar.ChooseItem(menuID, item); }

private:
    LMenuBar& mBar;
};

// --- LMenuBar ---

LMenuBar::LMenuBar() : mBridge(std::make_unique<Bridge>(*this)) {
    gMenuBar = this;
    // The destructor unregisters only if this is still the current bar, so a newer bar's
    // registration survives.
    PP::GetHost().SetMenuClient(mBridge.get());
}

LMenuBar::~LMenuBar() {
    if (gMenuBar == this) {
        gMenuBar = nullptr;
        PP::GetHost().SetMenuClient(nullptr);
    }
}

LMenuBar* LMenuBar::GetCurrentMenuBar() { return gMenuBar; }

LMenu* LMenuBar::InstallMenu(std::unique_ptr<LMenu> menu, bool asSubmenu) {
    menu->Spec().submenu = asSubmenu;
    mMenus.push_back(std::move(menu));
    Changed();
    return mMenus.back().get();
}

void LMenuBar::RemoveMenu(SInt16 menuID) {
    // Removes every menu with that ID, not only the first.
    mMenus.erase(std::remove_if(mMenus.begin(), mMenus.end(), [&](const auto& m) { return m->GetMenuID() == menuID; }),
                 mMenus.end());
    Changed();
}

LMenu* LMenuBar::FetchMenu(SInt16 menuID) const {
    for (const auto& menu : mMenus)
        if (menu->GetMenuID() == menuID) return menu.get();
    return nullptr;
}

void LMenuBar::Changed() { PP::GetHost().MenusChanged(); }

void LMenu::UpdateItems() {
    // The title first: its status may rebuild the items (a window list).
    mSpec.enabled = StatusOf(SyntheticCommandFor(mSpec.menuID, 0)).enabled;
    for (SInt16 i = 1; i <= CountItems(); ++i) {
        auto& item = mSpec.items[i - 1];
        // Separators (text "-") and items that open a submenu skip the status query.
        if (item.text == "-" || item.submenuID != 0) {
            item.enabled = false;  // a submenu's item follows its items (UpdateMenus)
            continue;
        }
        const ItemStatus status = StatusOf(CommandFromIndex(i));
        item.enabled = status.enabled;
        // Checked only when the status uses a mark and gives one other than noMark.
        item.checked = status.usesMark && status.mark != noMark;
        // A non-empty status name (a Pascal string, length byte first) replaces the text;
        // otherwise the program's own text comes back, so a name lasts only while the status keeps
        // giving it.
        if (status.name[0] > 0)
            item.text.assign(reinterpret_cast<const char*>(status.name + 1), status.name[0]);
        else
            item.text = mOwnTexts[i - 1];
    }
}

void LMenuBar::UpdateMenus() {
    // Deletions caused by status handlers wait until the scope ends, so the menus stay valid
    // through both loops.
    PP::StDispatchScope scope;
    for (const auto& menu : mMenus) menu->UpdateItems();
    // A second pass runs after every menu's items are fresh, so a submenu item reflects its
    // submenu whatever order the menus were installed in.
    for (const auto& menu : mMenus) {
        for (PP::MenuItemSpec& item : menu->Spec().items) {
            if (item.submenuID == 0) continue;
            const LMenu* submenu = FetchMenu(item.submenuID);
            // A missing submenu, or one with no enabled item, disables the item that opens it.
            item.enabled = submenu != nullptr && std::any_of(submenu->Spec().items.begin(), submenu->Spec().items.end(),
                                                             [](const PP::MenuItemSpec& i) { return i.enabled; });
        }
    }
}

CommandT LMenuBar::FindKeyCommand(char key) const {
    // Menus are searched in install order, and the first match wins.
    for (const auto& menu : mMenus)
        if (CommandT command = menu->FindKeyCommand(key); command != cmd_Nothing) return command;
    return cmd_Nothing;
}

bool LMenuBar::ChooseItem(SInt16 menuID, SInt16 item) {
    const LMenu* menu = FetchMenu(menuID);
    if (menu == nullptr) return false;
    // An out-of-range item gives cmd_Nothing, which ProcessCommandIfEnabled rejects.
    return ProcessCommandIfEnabled(menu->CommandFromIndex(item));
}

std::string LMenuBar::CommandName(CommandT command) const {
    for (const auto& menu : mMenus) {
        const SInt16 item = menu->IndexFromCommand(command);
        if (item == 0) continue;
        std::string text = menu->GetItemText(item);
        // "Save As…" becomes "Save As"; text without the ellipsis is returned unchanged.
        const std::string ellipsis = "\u2026";
        if (text.size() >= ellipsis.size() && text.compare(text.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0)
            text.resize(text.size() - ellipsis.size());
        return text;
    }
    return {};
}

bool ProcessCommandIfEnabled(CommandT command, void* param) {
    // Rejected before any scope is opened or any status is queried.
    if (command == cmd_Nothing) return false;
    PP::StDispatchScope scope;
    bool handled = false;
    const bool ran = PP::RunContained(
        [&] {
            // The status is asked inside the contained run, so an error thrown by a status handler
            // is caught as well.
            if (!StatusOf(command).enabled) return;
            LCommander* target = CommandTarget();
            handled = target && target->ProcessCommand(command, param);
        },
        gMenuBar != nullptr ? gMenuBar->CommandName(command) : std::string());
    // The result is false only for a disabled command, or one that no commander handled.
    return handled || !ran;  // a command that failed was taken all the same
}
