#include "tests/e2e/support/Dorvu.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/host/fltk/FltkMenus.h"
#include "tests/support/ChildProcesses.h"

namespace e2e {
namespace {

// The menu bar as the application shows it (app/resources/AppMenus.cpp): a
// separator folds into the item above it, and the classic Quit at the end of
// File is taken away at start (Quit is in the Dorvu menu). Only the menus a
// scenario opens list their items.
struct MenuLook {
    std::string title;
    std::vector<std::string> items;
};

const std::vector<MenuLook>& MenuBar() {
    static const std::vector<MenuLook> bar = {
        {"Dorvu", {}},
        {"File",
         {"New Instrument", "New Bank", "Open…", "Close", "Save", "Save As…", "Revert",
          "Import SampleCell Instrument…", "Import File…", "Print…"}},
        {"Edit",
         {"Undo", "Cut", "Copy", "Paste", "Clear", "Select All", "Insert Row", "Delete Row", "Add Rows…",
          "Delete Rows Without a File…", "Sort Rows By"}},
        {"Instrument", {}},
        {"Play",
         {"Play Instrument", "Play Instrument on Channel", "Play Bank", "Stop", "Reset Voices", "Save Output",
          "Wait for MIDI Start", "Record Output 1", "Record Output 2", "Record Output 3", "Record Output 4",
          "Record All Outputs"}},
        {"Window", {}},
        {"MIDI", {}},
        {"Help", {"Dorvu Manual", "Dorvu Web Site"}},
    };
    return bar;
}

// FLTK's menus: the first title starts a few pixels into the bar; an open
// menu is a window under its title whose items are equally high, inside a
// frame that adds this much to their heights.
constexpr int kFirstTitleInset = 10;
constexpr int kMenuFrame = 3;

// The file chooser's path field across its top (platform/host/fltk/FltkFileDialog.cpp).
constexpr Box kChooserPathField{10, 34, 400, 24};

// An alert's buttons sit in a row along its bottom, this far from the edge
// and this high (platform/host/fltk/FltkAlert.cpp).
constexpr int kAlertMargin = 15, kAlertButtonHeight = 28;

// The open menu's item list: the tallest window without a name that was not up before.
std::optional<Shown> OpenMenuList(const Screen& screen, const std::vector<Shown>& before) {
    std::optional<Shown> list;
    for (const Shown& w : screen.Windows()) {
        const bool old = std::any_of(before.begin(), before.end(), [&](const Shown& b) { return b.id == w.id; });
        if (!old && w.name.empty() && (!list || w.box.h > list->box.h)) list = w;
    }
    return list;
}

}  // namespace

fs::path Dorvu::Program() { return fs::path(DORVU_BINARY_DIR) / "app" / "Dorvu"; }

Dorvu::Dorvu(const Screen& screen, const fs::path& home, const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment)
    : mScreen(screen), mHome(home) {
    fs::create_directories(home / "config");
    std::vector<std::string> argv{Program().string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    child::StartOptions options;
    options.environment = {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string()};
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    options.outputFile = (home / "dorvu.log").string();
    options.workingFolder = home.string();
    mPid = child::Start(argv, options);
}

Dorvu::~Dorvu() {
    if (mPid > 0 && Running()) {
        kill(mPid, SIGKILL);
        child::WaitForEnd(mPid, kDeadline);
    }
}

bool Dorvu::Running() const {
    if (mPid <= 0 || mStatus >= 0) return false;
    int status = 0;
    if (child::StillRuns(mPid, &status)) return true;
    mStatus = status;
    return false;
}

int Dorvu::WaitForEnd(double seconds) {
    if (Running()) mStatus = child::WaitForEnd(mPid, seconds);
    return mStatus;
}

std::string Dorvu::Output() const {
    std::ifstream in(mHome / "dorvu.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Dorvu::Key(const Shown& window, const std::string& keys) const {
    mScreen.Focus(window);
    mScreen.Keys({keys});
}

void Dorvu::Choose(const Shown& window, const std::string& menu, const std::string& item) const {
    const std::vector<MenuLook>& bar = MenuBar();
    const auto look = std::find_if(bar.begin(), bar.end(), [&](const MenuLook& m) { return m.title == menu; });
    ASSERT_NE(look, bar.end()) << "no menu " << menu;
    const auto entry = std::find(look->items.begin(), look->items.end(), item);
    ASSERT_NE(entry, look->items.end()) << "no item " << item << " in " << menu;

    // The first menu opens with a click on its title; the arrow keys walk
    // along the bar to the others, each opening in turn.
    const std::vector<Shown> before = mScreen.Windows();
    mScreen.Click(window.box.x + kFirstTitleInset, window.box.y + fltkhost::kMenuBarHeight / 2);
    std::optional<Shown> list;
    ASSERT_TRUE(WaitUntil([&] { return (list = OpenMenuList(mScreen, before)).has_value(); })) << "no menu opened";
    for (auto m = bar.begin(); m != look; ++m) {
        const int left = list->box.x;
        mScreen.Keys({"Right"});
        ASSERT_TRUE(WaitUntil([&] {
            list = OpenMenuList(mScreen, before);
            return list && list->box.x != left;
        })) << "the menu after " << m->title << " did not open";
    }

    const int count = static_cast<int>(look->items.size());
    const int inner = list->box.h - kMenuFrame;
    ASSERT_EQ(inner % count, 0) << "the " << menu << " menu shows another number of items than " << count;
    const int itemHeight = inner / count;
    const int index = static_cast<int>(entry - look->items.begin());
    mScreen.Click(list->box.x + list->box.w / 3, list->box.y + kMenuFrame / 2 + index * itemHeight + itemHeight / 2);
    const unsigned long closed = list->id;
    EXPECT_TRUE(WaitUntil([&] { return !mScreen.IsUp(closed); })) << "the menu stayed open";
}

void Dorvu::OpenInChooser(const std::string& title, const fs::path& file) const { TypeInChooser(title, file, 1); }

// The first Return goes to the folder (which the chooser did not show yet),
// the second chooses the folder shown.
void Dorvu::ChooseFolderInChooser(const std::string& title, const fs::path& folder) const {
    TypeInChooser(title, folder, 2);
}

// The first Return goes to the folder and puts the name into the name field,
// the second saves.
void Dorvu::SaveInChooser(const std::string& title, const fs::path& file) const { TypeInChooser(title, file, 2); }

void Dorvu::TypeInChooser(const std::string& title, const fs::path& path, int returns) const {
    const std::optional<Shown> chooser = mScreen.WaitForWindow(title);
    ASSERT_TRUE(chooser);
    const Box field = kChooserPathField.Offset(chooser->box.x, chooser->box.y);
    mScreen.Click(field.CenterX(), field.CenterY());
    mScreen.Keys({"ctrl+a"});
    mScreen.Type(path.string());
    mScreen.Keys(std::vector<std::string>(static_cast<std::size_t>(returns), "Return"));
    EXPECT_TRUE(WaitUntil([&] { return !mScreen.IsUp(chooser->id); })) << "the chooser took no " << path;
}

std::optional<Shown> Dorvu::WaitForAlert(const std::vector<Shown>& before, double seconds) const {
    return mScreen.WaitForNew(kAlertTitle, before, seconds);
}

void Dorvu::Dismiss(const Shown& alert) const {
    mScreen.Focus(alert);
    mScreen.Keys({"Return"});
    EXPECT_TRUE(WaitUntil([&] { return !mScreen.IsUp(alert.id); })) << "the alert stayed up";
}

void Dorvu::AnswerLeftmost(const Shown& alert) const {
    // Along the middle of the button row, the first pixel that is not the
    // alert's background (the colour of its left edge) is the leftmost button's frame.
    const int y = alert.box.h - kAlertMargin - kAlertButtonHeight / 2;
    const Picture row = mScreen.Settled(Box{alert.box.x, alert.box.y + y, alert.box.w, 1});
    int left = -1;
    for (int x = 1; x < row.w && left < 0; ++x)
        if (!std::equal(row.rgb.begin() + 3 * x, row.rgb.begin() + 3 * x + 3, row.rgb.begin())) left = x;
    ASSERT_GE(left, 0) << "no button in the alert";
    mScreen.ClickIn(alert, alert.box.x + left + kAlertButtonHeight / 2, alert.box.y + y);
    EXPECT_TRUE(WaitUntil([&] { return !mScreen.IsUp(alert.id); })) << "the alert stayed up";
}

int Dorvu::QuitWithoutSaving(const Shown& window, int* questions) {
    if (questions != nullptr) *questions = 0;
    std::vector<Shown> before = mScreen.Windows();
    Key(window, "ctrl+q");
    for (;;) {
        std::optional<Shown> question;
        const bool settled = WaitUntil([&] {
            if (!Running()) return true;
            question = WaitForAlert(before, 0);
            return question.has_value();
        });
        if (!settled || !question) break;
        AnswerLeftmost(*question);
        if (questions != nullptr) ++*questions;
        before = mScreen.Windows();
    }
    return WaitForEnd();
}

}  // namespace e2e
