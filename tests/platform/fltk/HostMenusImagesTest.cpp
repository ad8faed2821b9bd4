// The FLTK host's menu bar in document windows (asked for its current menus
// before it opens, reporting the chosen item with its window) and PNG images
// drawn through the port.
#include <gtest/gtest.h>
// After gtest: the X11 headers define macros (None, Bool) that gtest's own names would meet.
#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/x.H>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/fltk/FltkWindow.h"
#include "tests/platform/fltk/XvfbSession.h"

namespace {

constexpr Rect kBounds{150, 60, 300, 360};

class ImageClient final : public PP::HostWindowClient {
public:
    void DrawContent(PP::PortDevice& device, const QDRegion& area) override {
        device.SetClip(area);
        DrawState state;
        device.Shape(PP::ShapeKind::Rect, PP::ShapeVerb::Erase, Rect{0, 0, 150, 300}, {}, state);
        for (const auto& [ref, dest] : images) device.Image(ref, dest, state);
    }
    void CloseRequested() override {}
    void BoundsChangedByUser(const Rect&) override {}
    void FocusChanged(bool) override {}
    bool DropReceived(const std::vector<DropItem>&, Point) override { return false; }
    std::vector<std::pair<PP::ImageRef, Rect>> images;
};

class Menus final : public PP::MenuClient {
public:
    std::vector<PP::MenuSpec> CurrentMenus() override {
        ++asked;
        auto item = [](const char* text, SInt32 command, char key, bool enabled = true) {
            PP::MenuItemSpec spec;
            spec.text = text;
            spec.command = command;
            spec.keyEquivalent = key;
            spec.enabled = enabled;
            return spec;
        };
        PP::MenuSpec file;
        file.menuID = 128;
        file.title = "File";
        file.items = {item("New", 2, 'n'), item("-", 0, 0), item("Close", 4, 'w')};
        PP::MenuSpec edit;
        edit.menuID = 129;
        edit.title = "Edit";
        edit.items = {item("Copy", 13, 'c'), item("Paste", 14, 'v', false)};
        if (!withSubmenu) return {file, edit};
        // Edit > Sort By, a submenu whose first item is disabled.
        PP::MenuItemSpec sortBy = item("Sort By", 0, 0);
        sortBy.submenuID = 140;
        edit.items.push_back(sortBy);
        PP::MenuSpec sort;
        sort.menuID = 140;
        sort.title = "Sort By";
        sort.submenu = true;
        sort.items = {item("Name", 1336, 0, false), item("Channel", 1337, 0), item("Output", 1338, 0)};
        return {file, edit, sort};
    }
    void MenuChosen(SInt16 menuID, SInt16 item, PP::HostWindowClient* window) override {
        chosenMenu = menuID;
        chosenItem = item;
        chosenWindow = window;
    }
    bool withSubmenu = false;
    int asked = 0;
    SInt16 chosenMenu = 0, chosenItem = 0;
    PP::HostWindowClient* chosenWindow = nullptr;
};

std::vector<UInt8> MakePng(const std::string& spec) {
    const std::string path = xvfb::ArtifactPath("fixture.png");
    EXPECT_EQ(xvfb::Run({"convert", "-size", "20x10", spec, "png24:" + path}), 0);
    std::ifstream in(path, std::ios::binary);
    std::vector<UInt8> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove(path);
    return bytes;
}

// A document window with the menu bar, drawn and given the keyboard focus;
// none when it was not drawn in time.
std::unique_ptr<PP::HostWindow> OpenMenuBarWindow(Menus& menus, ImageClient& client) {
    PP::GetHost().SetMenuClient(&menus);
    PP::WindowSpec spec;
    spec.bounds = kBounds;
    spec.hasMenuBar = true;
    auto window = PP::GetHost().NewWindow(client, spec);
    window->Show();
    auto& native = static_cast<fltkhost::FltkWindow&>(*window).NativeWindow();
    if (!xvfb::WaitUntilDrawn(native)) return nullptr;
    xvfb::FocusNativeWindow(fl_xid(&native));
    return window;
}

TEST(FltkHostMenusImages, PngImagesAreDecodedAndScaled) {
    ASSERT_TRUE(xvfb::Ready()) << "no X server for the FLTK host";
    const std::vector<UInt8> green = MakePng("xc:#00ff00");
    const std::vector<UInt8> notPng{'n', 'o', 't', ' ', 'p', 'n', 'g'};
    ImageClient client;
    client.images = {{PP::ImageRef{FourCC("PICT"), 1, green.data(), green.size()}, Rect{10, 10, 20, 30}},
                     {PP::ImageRef{FourCC("PICT"), 1, green.data(), green.size()}, Rect{40, 10, 80, 90}},
                     {PP::ImageRef{FourCC("PICT"), 2, notPng.data(), notPng.size()}, Rect{100, 10, 140, 90}}};
    PP::WindowSpec spec;
    spec.bounds = kBounds;
    auto window = PP::GetHost().NewWindow(client, spec);
    window->Show();
    window->UpdateNow();
    ASSERT_TRUE(xvfb::WaitUntilDrawn(static_cast<fltkhost::FltkWindow&>(*window).NativeWindow()));
    const std::string path = xvfb::ArtifactPath("fltk_images.png");
    ASSERT_TRUE(xvfb::CaptureToPng(kBounds, path));
    xvfb::Picture picture;
    ASSERT_TRUE(picture.Load(path));
    const RGBColor kGreen{0, 0xFFFF, 0};
    EXPECT_EQ(picture.Count(Rect{10, 10, 20, 30}, kGreen, 8), 200);   // its own size
    EXPECT_EQ(picture.Count(Rect{40, 10, 80, 90}, kGreen, 8), 3200);  // scaled up
    EXPECT_EQ(picture.Count(Rect{100, 10, 140, 90}, kWhiteColor, 8), 3200);  // not a PNG: nothing drawn
}

TEST(FltkHostMenusImages, MenuBarAsksBeforeOpeningAndReportsTheChoice) {
    ASSERT_TRUE(xvfb::Ready()) << "no X server for the FLTK host";
    Menus menus;
    ImageClient client;
    auto window = OpenMenuBarWindow(menus, client);
    ASSERT_NE(window, nullptr);
    const int askedBefore = menus.asked;
    // Open "Edit" (the second title); the menu runs its own loop, in which
    // the first item is chosen with the keyboard.
    int askedWhileOpen = 0;
    xvfb::ModalScript script([&](Fl_Window&) {
        askedWhileOpen = menus.asked;
        xvfb::Xdotool({"key", "Down", "Return"});
    });
    xvfb::Xdotool({"mousemove", std::to_string(kBounds.left + 60), std::to_string(kBounds.top - 12), "click", "1"});
    EXPECT_TRUE(xvfb::RunUntil([&] { return menus.chosenMenu != 0; }));
    EXPECT_GT(askedWhileOpen, askedBefore);
    EXPECT_EQ(menus.chosenMenu, 129);
    EXPECT_EQ(menus.chosenItem, 1);
    EXPECT_EQ(menus.chosenWindow, &client);
    PP::GetHost().SetMenuClient(nullptr);
}

// The menu windows FLTK shows: the bar's open title, then one per open menu level.
int OpenMenuWindows() {
    int count = 0;
    for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w))
        if (w->menu_window() && w->shown()) ++count;
    return count;
}

// The titles of a window's menu bar.
std::vector<std::string> BarTitles(Fl_Window& window) {
    std::vector<std::string> titles;
    for (int i = 0; i < window.children(); ++i)
        if (auto* bar = dynamic_cast<Fl_Menu_Bar*>(window.child(i)))
            for (const Fl_Menu_Item* m = bar->menu(); m != nullptr && m->text != nullptr; m = m->next())
                titles.emplace_back(m->text);
    return titles;
}

// Inside the menu's own loop: once a submenu shows (a third menu window),
// goes into it and chooses its first enabled item.
void ChooseInSubmenuOnceShown(void*) {
    if (OpenMenuWindows() < 3) {
        Fl::repeat_timeout(0.02, &ChooseInSubmenuOnceShown);
        return;
    }
    xvfb::Xdotool({"key", "Right", "Return"});
}

TEST(FltkHostMenusImages, AnItemOpensItsSubmenuWhichIsNotATitleOfTheBar) {
    ASSERT_TRUE(xvfb::Ready()) << "no X server for the FLTK host";
    Menus menus;
    menus.withSubmenu = true;
    ImageClient client;
    auto window = OpenMenuBarWindow(menus, client);
    ASSERT_NE(window, nullptr);
    auto& native = static_cast<fltkhost::FltkWindow&>(*window).NativeWindow();
    EXPECT_EQ(BarTitles(native), (std::vector<std::string>{"File", "Edit"}));
    // Edit, down past Copy and the disabled Paste to Sort By, whose submenu
    // opens; into it (its disabled first item is passed over), Return.
    xvfb::ModalScript script([&](Fl_Window&) {
        xvfb::Xdotool({"key", "Down", "Down"});
        Fl::add_timeout(0.02, &ChooseInSubmenuOnceShown);
    });
    xvfb::Xdotool({"mousemove", std::to_string(kBounds.left + 60), std::to_string(kBounds.top - 12), "click", "1"});
    EXPECT_TRUE(xvfb::RunUntil([&] { return menus.chosenMenu != 0; }));
    EXPECT_EQ(menus.chosenMenu, 140);
    EXPECT_EQ(menus.chosenItem, 2);
    Fl::remove_timeout(&ChooseInSubmenuOnceShown);
    PP::GetHost().SetMenuClient(nullptr);
}

}  // namespace
