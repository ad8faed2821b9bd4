// The file choosers of the FLTK host: open one file (with the caller's type
// list and object filter), choose a folder, and save as. Our own dialog, so
// that sidecars ("._name") and other dot files are never listed. Each has a
// title and a prompt, a path field that takes a typed path (Return goes there,
// or chooses the file it names), starts in the folder used last, and an open
// dialog with a type list or filter lists that kind ("Sample files") and has
// a box to show all files instead.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_ask.H>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/carbon/Files.h"
#include "platform/host/fltk/FltkDialogs.h"
#include "platform/host/fltk/FltkHostImpl.h"

namespace fltkhost {
namespace {

namespace fs = std::filesystem;

enum class ChooserMode { OpenFile, ChooseFolder, SaveAs };

constexpr int kWidth = 480;
constexpr int kRowTop = 342;  // the name field (save) or the kind and its box (open)
constexpr std::size_t kMaxNameBytes = 63;

std::string& LastFolder() {
    static std::string folder;
    return folder;
}

std::string StartFolder(const std::string& requested) {
    std::error_code ec;
    for (const std::string& candidate : {requested, LastFolder()})
        if (!candidate.empty() && fs::is_directory(candidate, ec)) return candidate;
    if (const char* home = std::getenv("HOME"); home && fs::is_directory(home, ec)) return home;
    return fs::current_path(ec).string();
}

// A name the chooser can hand back: not empty, no folder part, not hidden
// (a dot file, or a "._name" sidecar), and short enough for a file spec.
bool UsableName(const std::string& name) {
    return !name.empty() && name.size() <= kMaxNameBytes && name.find('/') == std::string::npos && name[0] != '.';
}

const char* DefaultTitle(ChooserMode mode) {
    switch (mode) {
    case ChooserMode::OpenFile: return "Open";
    case ChooserMode::ChooseFolder: return "Choose a Folder";
    case ChooserMode::SaveAs: return "Save";
    }
    return "";
}

struct Entry {
    std::string name;
    bool isFolder;
};

struct ChooserText {
    std::string title, prompt, defaultName;
};

class ChooserDialog {
public:
    ChooserDialog(ChooserMode mode, const ChooserText& text, const std::string& folder,
                  const PP::ChooseFileRequest* filter)
        : mMode(mode), mFilter(filter), mHasKind(HasKind(mode, filter)),
          mWindow(kWidth, mHasKind ? 470 : mode == ChooserMode::SaveAs ? 440 : 400, ""),
          mPrompt(10, 8, 460, 22), mFolder(10, 34, 400, 24), mUp(416, 34, 54, 24, "Up"),
          mList(10, 64, 460, 270), mName(60, kRowTop, 410, 24, "Name:"), mKind(10, kRowTop, 460, 24),
          mShowAll(10, kRowTop + 28, 200, 24, "Show all files"),
          mCancel(280, mWindow.h() - 40, 90, 28, "Cancel"),
          mOK(380, mWindow.h() - 40, 90, 28, mode == ChooserMode::SaveAs ? "Save" : mode == ChooserMode::OpenFile ? "Open" : "Choose") {
        mWindow.end();
        mWindow.copy_label(FltkLabel(text.title.empty() ? DefaultTitle(mode) : text.title).c_str());
        mPromptText = FltkLabel(text.prompt);
        mPrompt.label(mPromptText.c_str());
        mPrompt.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        mFolder.when(FL_WHEN_ENTER_KEY_ALWAYS);
        mFolder.callback([](Fl_Widget*, void* d) { static_cast<ChooserDialog*>(d)->GoToTyped(); }, this);
        if (mode != ChooserMode::SaveAs) mName.hide();
        mName.value(text.defaultName.c_str());
        if (mHasKind) {
            mKindText = "Showing: ";
            mKindText += filter->kindName.empty() ? std::string("the files asked for") : filter->kindName;
            mKindText = FltkLabel(mKindText);
            mKind.label(mKindText.c_str());
            mKind.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
            mShowAll.callback([](Fl_Widget*, void* d) {
                auto* dialog = static_cast<ChooserDialog*>(d);
                dialog->mKind.label(dialog->mShowAll.value() ? "Showing: all files" : dialog->mKindText.c_str());
                dialog->mKind.redraw_label();
                dialog->Show(dialog->mCurrent);
            }, this);
        } else {
            mKind.hide();
            mShowAll.hide();
        }
        mUp.callback([](Fl_Widget*, void* d) { static_cast<ChooserDialog*>(d)->GoUp(); }, this);
        mList.callback([](Fl_Widget*, void* d) { static_cast<ChooserDialog*>(d)->ListClicked(); }, this);
        mCancel.callback([](Fl_Widget*, void* d) { static_cast<ChooserDialog*>(d)->mWindow.hide(); }, this);
        mOK.callback([](Fl_Widget*, void* d) { static_cast<ChooserDialog*>(d)->Accept(); }, this);
        mWindow.callback([](Fl_Widget* w, void*) { w->hide(); });
        Show(folder);
    }

    // The chosen path, empty when cancelled.
    std::string Run() {
        // Keys go to the name to save under, or else to the folder's path.
        RunModal(mWindow, mMode == ChooserMode::SaveAs ? &mName : &mFolder);
        return mChosen;
    }

private:
    static bool HasKind(ChooserMode mode, const PP::ChooseFileRequest* filter) {
        return mode == ChooserMode::OpenFile && filter != nullptr && (!filter->types.empty() || filter->filter);
    }

    void Show(const std::string& folder) {
        mCurrent = folder;
        mFolder.value(mCurrent.c_str());
        mEntries.clear();
        std::error_code ec;
        for (fs::directory_iterator it(mCurrent, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.empty() || name[0] == '.') continue;  // dot files, and the "._name" sidecars
            const bool isFolder = it->is_directory(ec);
            if (isFolder || Shows(it->path().string())) mEntries.push_back({name, isFolder});
        }
        std::sort(mEntries.begin(), mEntries.end(), [](const Entry& a, const Entry& b) {
            return a.isFolder != b.isFolder ? a.isFolder : a.name < b.name;
        });
        mList.clear();
        for (const Entry& e : mEntries) {
            // "@." ends the browser's formatting codes: the rest shows as it is.
            std::string line = "@.";
            line += e.name;
            if (e.isFolder) line += '/';
            mList.add(line.c_str());
        }
    }

    bool ShowsAllFiles() const { return !mHasKind || mShowAll.value() != 0; }

    bool Shows(const std::string& path) const {
        if (mMode == ChooserMode::ChooseFolder) return false;
        FSSpec spec;
        if (FSSpecFromPath(path, &spec) != noErr) return false;  // a name no spec can hold
        if (ShowsAllFiles()) return true;
        FInfo info;
        const OSType type = FSpGetFInfo(&spec, &info) == noErr ? info.fdType : kUnknownType;
        if (!mFilter->types.empty() &&
            std::find(mFilter->types.begin(), mFilter->types.end(), type) == mFilter->types.end())
            return false;
        return !mFilter->filter || mFilter->filter(spec, type);
    }

    const Entry* Selected() const {
        const int line = mList.value();
        return line >= 1 && line <= static_cast<int>(mEntries.size()) ? &mEntries[line - 1] : nullptr;
    }

    std::string PathOf(const std::string& name) const { return (fs::path(mCurrent) / name).string(); }

    // A typed path: "~" is the home folder, a relative path starts in the
    // folder shown.
    fs::path Resolve(std::string typed) const {
        if (typed == "~" || typed.rfind("~/", 0) == 0) {
            const char* home = std::getenv("HOME");
            typed.replace(0, 1, home != nullptr ? home : "");
        }
        fs::path path(typed);
        if (path.is_relative()) path = fs::path(mCurrent) / path;
        return path.lexically_normal();
    }

    void GoUp() {
        const fs::path parent = fs::path(mCurrent).parent_path();
        if (!parent.empty() && parent != fs::path(mCurrent)) Show(parent.string());
    }

    // Return in the path field: a folder is shown (the folder already shown is
    // taken as the default button takes it); in an open dialog what the path
    // names is chosen; in a save dialog a new name in an existing folder becomes the
    // name there. Anything else beeps and leaves the typing to be mended.
    void GoToTyped() {
        std::error_code ec;
        fs::path path = Resolve(mFolder.value());
        std::string name = path.filename().string();
        if (name.empty()) {  // a trailing slash
            path = path.parent_path();
            name = path.filename().string();
        }
        if (fs::is_directory(path, ec)) {
            // Return again on the folder shown is the default button's.
            if (path == fs::path(mCurrent).lexically_normal()) Accept();
            else Show(path.string());
            return;
        }
        const fs::path folder = path.parent_path();
        const bool inFolder = fs::is_directory(folder, ec) && UsableName(name);
        // Anything else there (a named pipe, a device, a link to nothing) is
        // handed back too: the caller says what it is instead of a beep.
        if (mMode == ChooserMode::OpenFile && inFolder && fs::exists(fs::symlink_status(path, ec))) {
            Choose(path.string(), folder.string());
            return;
        }
        if (mMode == ChooserMode::SaveAs && inFolder) {
            Show(folder.string());
            mName.value(name.c_str());
            mName.take_focus();
            return;
        }
        fl_beep();
        mFolder.take_focus();
    }

    void ListClicked() {
        const Entry* e = Selected();
        if (e == nullptr) return;
        if (!e->isFolder && mMode == ChooserMode::SaveAs) mName.value(e->name.c_str());
        if (Fl::event_clicks() == 0) return;
        if (e->isFolder) Show(PathOf(e->name));
        else Accept();
    }

    void Accept() {
        const Entry* e = Selected();
        switch (mMode) {
        case ChooserMode::OpenFile:
            if (e == nullptr) return;
            if (e->isFolder) Show(PathOf(e->name));
            else Choose(PathOf(e->name), mCurrent);
            return;
        case ChooserMode::ChooseFolder: {
            const std::string folder = e != nullptr && e->isFolder ? PathOf(e->name) : mCurrent;
            Choose(folder, folder);
            return;
        }
        case ChooserMode::SaveAs: {
            const std::string name = mName.value();
            if (name.find('/') != std::string::npos) {  // a path typed as the name
                mFolder.value(name.c_str());
                GoToTyped();
                return;
            }
            if (!UsableName(name)) {
                fl_beep();
                return;
            }
            Choose(PathOf(name), mCurrent);
            return;
        }
        }
    }

    void Choose(const std::string& path, const std::string& folder) {
        mChosen = path;
        LastFolder() = folder;
        mWindow.hide();
    }

    ChooserMode mMode;
    const PP::ChooseFileRequest* mFilter;
    bool mHasKind;
    Fl_Double_Window mWindow;
    Fl_Box mPrompt;
    Fl_Input mFolder;
    Fl_Button mUp;
    Fl_Hold_Browser mList;
    Fl_Input mName;
    Fl_Box mKind;
    Fl_Check_Button mShowAll;
    Fl_Button mCancel;
    Fl_Return_Button mOK;
    std::string mPromptText, mKindText, mCurrent, mChosen;
    std::vector<Entry> mEntries;
};

}  // namespace

bool FltkHost::ChooseFile(const PP::ChooseFileRequest& request, FSSpec* chosen) {
    ChooserDialog dialog(ChooserMode::OpenFile, {request.title, request.prompt, {}}, StartFolder(request.startFolder),
                         &request);
    const std::string path = dialog.Run();
    return !path.empty() && FSSpecFromPath(path, chosen) == noErr;
}

bool FltkHost::ChooseFolder(const std::string& prompt, FSSpec* chosen) {
    ChooserDialog dialog(ChooserMode::ChooseFolder, {{}, prompt, {}}, StartFolder({}), nullptr);
    const std::string path = dialog.Run();
    return !path.empty() && FSSpecFromPath(path, chosen) == noErr;
}

bool FltkHost::SaveFileAs(const PP::SaveFileRequest& request, FSSpec* chosen, bool* replacing) {
    ChooserDialog dialog(ChooserMode::SaveAs, {request.title, request.prompt, request.defaultName},
                         StartFolder(request.startFolder), nullptr);
    const std::string path = dialog.Run();
    if (path.empty()) return false;
    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    if (exists) {
        PP::AlertRequest ask;
        ask.kind = PP::AlertKind::Caution;
        ask.message = "\u201C";
        ask.message += fs::path(path).filename().string();
        ask.message += "\u201D already exists. Do you want to replace it?";
        ask.buttons = {{1, "Cancel"}, {2, "Replace"}};
        ask.defaultItem = 1;
        ask.cancelItem = 1;
        if (Alert(ask) != 2) return false;
    }
    if (FSSpecFromPath(path, chosen) != noErr) return false;
    if (replacing) *replacing = exists;
    return true;
}

}  // namespace fltkhost
