// The file choosers of the FLTK host: open one file (with the caller's type
// list and object filter), choose a folder, and save as. Our own dialog, so
// that sidecars ("._name") and other dot files are never listed.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Output.H>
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

struct Entry {
    std::string name;
    bool isFolder;
};

class ChooserDialog {
public:
    ChooserDialog(ChooserMode mode, const std::string& prompt, const std::string& folder,
                  const PP::ChooseFileRequest* filter, const std::string& defaultName = {})
        : mMode(mode), mFilter(filter), mWindow(480, mode == ChooserMode::SaveAs ? 440 : 400, ""),
          mPrompt(10, 8, 460, 22), mFolder(10, 34, 400, 24), mUp(416, 34, 54, 24, "Up"),
          mList(10, 64, 460, 270), mName(60, 342, 410, 24, "Name:"),
          mCancel(280, mWindow.h() - 40, 90, 28, "Cancel"),
          mOK(380, mWindow.h() - 40, 90, 28, mode == ChooserMode::SaveAs ? "Save" : mode == ChooserMode::OpenFile ? "Open" : "Choose") {
        mWindow.end();
        mPromptText = FltkLabel(prompt);
        mPrompt.label(mPromptText.c_str());
        mPrompt.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        if (mode != ChooserMode::SaveAs) mName.hide();
        mName.value(defaultName.c_str());
        mUp.callback([](Fl_Widget*, void* d) { static_cast<ChooserDialog*>(d)->GoUp(); }, this);
        mList.callback([](Fl_Widget*, void* d) { static_cast<ChooserDialog*>(d)->ListClicked(); }, this);
        mCancel.callback([](Fl_Widget*, void* d) { static_cast<ChooserDialog*>(d)->mWindow.hide(); }, this);
        mOK.callback([](Fl_Widget*, void* d) { static_cast<ChooserDialog*>(d)->Accept(); }, this);
        mWindow.callback([](Fl_Widget* w, void*) { w->hide(); });
        Show(folder);
    }

    // The chosen path, empty when cancelled.
    std::string Run() {
        RunModal(mWindow);
        return mChosen;
    }

private:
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
            mList.add(("@." + (e.isFolder ? e.name + "/" : e.name)).c_str());
        }
    }

    bool Shows(const std::string& path) const {
        if (mMode == ChooserMode::ChooseFolder) return false;
        if (mMode == ChooserMode::SaveAs || mFilter == nullptr) return true;
        FSSpec spec;
        if (FSSpecFromPath(path, &spec) != noErr) return false;  // a name no spec can hold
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

    void GoUp() {
        const fs::path parent = fs::path(mCurrent).parent_path();
        if (!parent.empty() && parent != fs::path(mCurrent)) Show(parent.string());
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
            if (e->isFolder) {
                Show(PathOf(e->name));
                return;
            }
            mChosen = PathOf(e->name);
            break;
        case ChooserMode::ChooseFolder:
            mChosen = e != nullptr && e->isFolder ? PathOf(e->name) : mCurrent;
            break;
        case ChooserMode::SaveAs: {
            const std::string name = mName.value();
            if (name.empty() || name.size() > 63 || name.find('/') != std::string::npos || name[0] == '.') {
                fl_beep();
                return;
            }
            mChosen = PathOf(name);
            break;
        }
        }
        LastFolder() = mCurrent;
        mWindow.hide();
    }

    ChooserMode mMode;
    const PP::ChooseFileRequest* mFilter;
    Fl_Double_Window mWindow;
    Fl_Box mPrompt;
    Fl_Output mFolder;
    Fl_Button mUp;
    Fl_Hold_Browser mList;
    Fl_Input mName;
    Fl_Button mCancel;
    Fl_Return_Button mOK;
    std::string mPromptText, mCurrent, mChosen;
    std::vector<Entry> mEntries;
};

}  // namespace

bool FltkHost::ChooseFile(const PP::ChooseFileRequest& request, FSSpec* chosen) {
    ChooserDialog dialog(ChooserMode::OpenFile, request.prompt, StartFolder(request.startFolder), &request);
    const std::string path = dialog.Run();
    return !path.empty() && FSSpecFromPath(path, chosen) == noErr;
}

bool FltkHost::ChooseFolder(const std::string& prompt, FSSpec* chosen) {
    ChooserDialog dialog(ChooserMode::ChooseFolder, prompt, StartFolder({}), nullptr);
    const std::string path = dialog.Run();
    return !path.empty() && FSSpecFromPath(path, chosen) == noErr;
}

bool FltkHost::SaveFileAs(const PP::SaveFileRequest& request, FSSpec* chosen, bool* replacing) {
    ChooserDialog dialog(ChooserMode::SaveAs, request.prompt, StartFolder(request.startFolder), nullptr,
                         request.defaultName);
    const std::string path = dialog.Run();
    if (path.empty()) return false;
    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    if (exists) {
        PP::AlertRequest ask;
        ask.kind = PP::AlertKind::Caution;
        ask.message = "\"" + fs::path(path).filename().string() + "\" already exists. Do you want to replace it?";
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
