// The editors' tests run the real application object on the headless host
// with a real instrument document and the real engine. The fixture opens the
// application, takes its new instrument as the current one, and offers small
// helpers to find panes, act on them as a user would, and count the commands
// an editor sends up its chain.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/AppCommands.h"
#include "app/editors/EditorPanes.h"
#include "model/DRInst.h"
#include "platform/powerplant/LControl.h"
#include "platform/powerplant/LEditField.h"
#include "platform/powerplant/LWindow.h"
#include "tests/app/AppFixture.h"

// A commander slipped between an editor and its chain: it logs every command
// on its way up and passes it on.
class CommandLog : public LCommander {
public:
    bool ObeyCommand(CommandT command, void* param) override {
        commands.push_back(command);
        return LCommander::ObeyCommand(command, param);
    }
    int Count(CommandT command) const {
        return static_cast<int>(std::count(commands.begin(), commands.end(), command));
    }
    std::vector<CommandT> commands;
};

class EditorsTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // No About splash (its 120 ticks) unless a test wants the About box.
        if (!mWithSplash) RegisterAppWindow(AppWindowKind::About, [](LCommander*) -> LWindow* { return nullptr; });
    }
    void TearDown() override {
        DropCommandLog();
        AppFixture::TearDown();
    }

    // A commander deletes its subcommanders: the log leaves the chain before it goes.
    void DropCommandLog() {
        if (mLog == nullptr) return;
        for (LCommander* sub : std::vector<LCommander*>(mLog->GetSubCommanders()))
            sub->SetSuperCommander(mLog->GetSuperCommander());
        mLog->SetSuperCommander(nullptr);
        delete mLog;
        mLog = nullptr;
    }

    // Starts the application with its new instrument as the current one, with `rows` rows.
    DRInst& StartWithInstrument(int rows) {
        Start();
        DRInst* inst = nullptr;
        for (LDocument* document : LDocument::GetDocumentList())
            if (auto* found = dynamic_cast<DRInst*>(document)) inst = found;
        EXPECT_NE(inst, nullptr);
        inst->SetNumRows(rows);
        app->ObeyCommand(cmd::CurrentInstActive, inst);
        return *inst;
    }

    LWindow* Open(CommandT openCommand, LWindow* (DorvuApp::*get)() const) {
        app->ObeyCommand(openCommand, nullptr);
        LWindow* window = ((*app).*get)();
        EXPECT_NE(window, nullptr);
        return window;
    }

    // Puts the command log between the window and its supercommander.
    CommandLog& LogCommandsOf(LWindow& window) {
        DropCommandLog();
        mLog = new CommandLog;
        mLog->SetSuperCommander(window.GetSuperCommander());
        window.SetSuperCommander(mLog);
        return *mLog;
    }

    template <class T = LPane>
    static T& PaneOf(LWindow& window, PaneIDT id) {
        return FindPaneAs<T>(window, id);
    }

    static Point CentreOf(const LPane& pane) {
        Rect frame{};
        pane.CalcPortFrameRect(frame);
        return Point{static_cast<SInt16>((frame.top + frame.bottom) / 2), static_cast<SInt16>((frame.left + frame.right) / 2)};
    }

    // The user replaces a field's text in one edit (as a paste over a selection does).
    static void EditField(LWindow& window, PaneIDT id, const std::string& text) {
        auto& field = PaneOf<LEditText>(window, id);
        SetPaneText(field, text);
        field.BroadcastMessage(field.GetValueMessage(), &field);
    }

    // The user types into a field: a click into it, select all, the keys.
    void TypeInto(LWindow& window, PaneIDT id, const std::string& text) {
        auto& field = PaneOf<LEditText>(window, id);
        host.Click(&window, CentreOf(field));
        field.SelectAll();
        host.TypeText(text);
    }

    std::vector<std::string> Alerts() const { return AlertTexts(); }

    CommandLog* mLog = nullptr;
    bool mWithSplash = false;
};
