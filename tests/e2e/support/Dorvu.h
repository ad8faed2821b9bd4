// The application as a user meets it: the Release binary started on the
// scenario's screen with a home and preferences folder of the scenario's
// own, its menu bar, its file choosers and its alerts, all worked through X
// input.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/support/Screen.h"

namespace e2e {

namespace fs = std::filesystem;

class Dorvu {
public:
    // The binary under test: the Release build's application.
    static fs::path Program();

    // Starts the application with `arguments` (the files to open), in `home`
    // (its working folder, HOME, and XDG_CONFIG_HOME below it), with the
    // NAME=value entries of `environment` over its environment; its output
    // goes to home/dorvu.log.
    Dorvu(const Screen& screen, const fs::path& home, const std::vector<std::string>& arguments = {},
          const std::vector<std::string>& environment = {});
    ~Dorvu();  // an application still running is killed
    Dorvu(const Dorvu&) = delete;
    Dorvu& operator=(const Dorvu&) = delete;

    bool Started() const { return mPid > 0; }
    bool Running() const;
    // Waits for the application to end; its exit status (-1: it did not end).
    int WaitForEnd(double seconds = kDeadline);
    // What the application wrote on its output, for failure messages.
    std::string Output() const;

    // A key equivalent typed in a window ("ctrl+s").
    void Key(const Shown& window, const std::string& keys) const;
    // Chooses a menu item from a window's menu bar with the mouse.
    void Choose(const Shown& window, const std::string& menu, const std::string& item) const;

    // The file choosers: `title` is the chooser's title; the path is typed
    // into its path field. A folder is chosen from another folder shown.
    void OpenInChooser(const std::string& title, const fs::path& file) const;
    void ChooseFolderInChooser(const std::string& title, const fs::path& folder) const;
    void SaveInChooser(const std::string& title, const fs::path& file) const;

    // The title of the application's alerts: its name.
    static constexpr const char* kAlertTitle = "Dorvu";

    // An alert: a window of that title that comes up among the windows that
    // were not up in `before`.
    std::optional<Shown> WaitForAlert(const std::vector<Shown>& before, double seconds = kDeadline) const;
    // Answers an alert with its default button and waits until it has gone.
    void Dismiss(const Shown& alert) const;
    // Answers an alert with its leftmost button ("Don't Save" when asked
    // whether to save changes) and waits until it has gone.
    void AnswerLeftmost(const Shown& alert) const;

    // Quits from a window's menu bar (Ctrl+Q), answering "Don't Save" for
    // every changed document (`questions` counts them); the exit status (-1
    // when it did not end).
    int QuitWithoutSaving(const Shown& window, int* questions = nullptr);

private:
    // Types a path into a chooser's path field and presses Return so many times.
    void TypeInChooser(const std::string& title, const fs::path& path, int returns) const;

    const Screen& mScreen;
    fs::path mHome;
    pid_t mPid = -1;
    mutable int mStatus = -1;
};

}  // namespace e2e
