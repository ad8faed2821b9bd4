// What the plug-ins do on a real X server when a song's file is missing as
// they load it: while their editor is on the screen they ask the user for it
// (the alert, then the chooser); otherwise no window comes up (nobody looks
// at the plug-in: it would wait for a click that may never come) and the
// host's console gets one line for the load, naming the file and saying what
// to do, whatever the song's other programs miss.
#include <gtest/gtest.h>
// After gtest: the X11 headers define macros (None, Bool) that gtest's own names would meet.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/platform/fltk/XvfbSession.h"
#include "tests/plugins/PluginFixtures.h"
#include "tests/plugins/editors_x/DesktopStandIns.h"
#include "tests/plugins/editors_x/HostedEditors.h"

namespace {

constexpr int kHostLeft = 140, kHostTop = 100;
constexpr double kPoll = 0.05;

// The title of the chooser that asks for a file that moved.
const char* const kChooserTitle = "Find File";

// Notes the windows that come up while it lives (in the loops of the code
// under test) and sends each away as a user would, so that the code goes on:
// the chooser is cancelled, an alert gets Return.
class StWindowsThatComeUp {
public:
    StWindowsThatComeUp() {
        for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w)) mBefore.insert(w);
        Fl::add_timeout(kPoll, &StWindowsThatComeUp::Tick, this);
    }
    ~StWindowsThatComeUp() { Fl::remove_timeout(&StWindowsThatComeUp::Tick, this); }
    StWindowsThatComeUp(const StWindowsThatComeUp&) = delete;
    StWindowsThatComeUp& operator=(const StWindowsThatComeUp&) = delete;

    // The titles of the windows that came up, in order.
    const std::vector<std::string>& Titles() const { return mTitles; }

private:
    static void Tick(void* self) {
        Fl::repeat_timeout(kPoll, &StWindowsThatComeUp::Tick, self);
        static_cast<StWindowsThatComeUp*>(self)->Check();
    }
    void Check() {
        std::set<Fl_Window*> shown;
        for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w))
            if (mBefore.count(w) == 0) shown.insert(w);
        std::erase_if(mSentAway, [&](Fl_Window* w) { return shown.count(w) == 0; });  // gone: its place may be reused
        for (Fl_Window* w : shown) {
            if (mSentAway.count(w) != 0 || !xvfb::Drawn(*w)) continue;
            mSentAway.insert(w);
            mTitles.emplace_back(w->label() != nullptr ? w->label() : "");
            if (mTitles.back() == kChooserTitle) {
                w->hide();  // cancelled
            } else {
                xvfb::FocusNativeWindow(fl_xid(w));
                xvfb::Xdotool({"key", "Return"});  // OK
            }
        }
    }

    std::set<Fl_Window*> mBefore, mSentAway;
    std::vector<std::string> mTitles;
};

// The lines a plug-in wrote on the console (the X server's and tools' own are left out).
std::vector<std::string> PluginLines(const std::string& console) {
    std::vector<std::string> lines = plugtest::Lines(console);
    std::erase_if(lines, [](const std::string& line) {
        return line.find("Dorvu") == std::string::npos && line.find("find the file") == std::string::npos;
    });
    return lines;
}

// Where the editor is when the song loads.
enum class EditorState { NeverOpened, Closed, HostWindowHidden, OnScreen };

struct Case {
    const char* what;
    EditorState state;
    bool userAsked;  // for each file not found, the alert and then the chooser come up
};

struct Plugin {
    const char* what;
    std::function<std::unique_ptr<hosted::Editor>()> make;
    const SettingsChunkTexts& texts;
    int programs;                     // the song's programs with a file
    std::vector<EditorState> states;  // what a host can do with its editor
};

TEST(MissingFilesOnX, AskedForOnlyWhileTheEditorIsOnScreenElseOneConsoleLinePerLoad) {
    ASSERT_TRUE(xvfb::Ready()) << "no X server for the FLTK host";
    const Case cases[] = {
        {"editor never opened", EditorState::NeverOpened, false},
        {"editor opened and closed", EditorState::Closed, false},
        {"editor open, the host's window hidden", EditorState::HostWindowHidden, false},
        {"editor on the screen", EditorState::OnScreen, true},
    };
    const Plugin plugins[] = {
        {"VST", [] { return std::make_unique<hosted::VstEditor>(); }, kVSTSettingsTexts, 2,
         {EditorState::NeverOpened, EditorState::Closed, EditorState::HostWindowHidden, EditorState::OnScreen}},
        // The unit keeps one program, and sees only whether its view is open.
        {"AU", [] { return std::make_unique<hosted::AuView>(); }, kAUSettingsTexts, 1,
         {EditorState::NeverOpened, EditorState::Closed, EditorState::OnScreen}},
    };
    const std::unique_ptr<plugtest::Fixtures> made = hosted::MakeFixtures();
    const plugtest::Fixtures& files = *made;
    for (const Plugin& plugin : plugins) {
        // The song's first program plays the instrument; a second one (the
        // VST plug-in's) the bank, which is in the same folder.
        const std::vector<UInt8> chunk = plugtest::Fixtures::Chunk(
            plugin.programs == 2 ? std::vector<std::string>{files.instrument, files.bank}
                                 : std::vector<std::string>{files.instrument},
            plugin.texts);
        for (const Case& c : cases) {
            if (std::find(plugin.states.begin(), plugin.states.end(), c.state) == plugin.states.end()) continue;
            for (const plugtest::AwayCase& away : plugtest::AwayCases(files)) {
                SCOPED_TRACE(std::string(plugin.what) + ", " + c.what + ", " + away.what + " away");
                std::unique_ptr<hosted::Editor> editor = plugin.make();
                desktop::PlainHostWindow host(kHostLeft, kHostTop, editor->Width(), editor->Height());
                ASSERT_TRUE(hosted::RunHostUntil(*editor, [&] { return host.Viewable(); }));
                if (c.state != EditorState::NeverOpened) {
                    ASSERT_TRUE(editor->Open(host.AsParent()));
                    ASSERT_TRUE(hosted::RunHostUntil(*editor, [&] {
                        const unsigned long ours = desktop::FirstChildOf(host.Id());
                        return ours != 0 && desktop::FactsOf(ours).viewable;
                    })) << "the editor did not show";
                }
                if (c.state == EditorState::Closed) editor->Close();
                if (c.state == EditorState::HostWindowHidden) host.Hide();

                plugtest::StMovedAway moved(away.path);
                std::vector<std::string> lines, titles;
                {
                    plugtest::StCapturedConsole console;
                    StWindowsThatComeUp windows;
                    editor->LoadSettings(chunk);
                    titles = windows.Titles();
                    lines = PluginLines(console.Text());
                }
                const bool folderAway = away.path == files.folder.Path();
                if (c.userAsked) {
                    // Reading the song asks for each program's file that is
                    // away; the load of the first program for its sample.
                    const std::size_t asked = folderAway ? std::size_t(plugin.programs) : 1;
                    ASSERT_EQ(titles.size(), 2 * asked) << "the user was not asked, each time with the alert and the chooser";
                    for (std::size_t i = 1; i < titles.size(); i += 2) EXPECT_EQ(titles[i], kChooserTitle);
                    EXPECT_TRUE(lines.empty()) << lines.front();
                } else {
                    EXPECT_TRUE(titles.empty()) << titles.size() << " windows came up, the first \"" << titles.front()
                                                << "\"";
                    EXPECT_EQ(lines, std::vector<std::string>{plugtest::MissingFileLine(editor->Name(), away.missing)});
                }
                if (c.state == EditorState::OnScreen || c.state == EditorState::HostWindowHidden) editor->Close();
            }
        }
    }
}

}  // namespace
