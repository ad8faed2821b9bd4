// A fixture for the table windows on the headless host: the framework and
// table classes registered, a top commander standing in for the application,
// documents made through their application constructors, and small helpers
// to click cells and read alerts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/CDorvuPrefs.h"
#include "app/DorvuApp.h"
#include "app/editors/DRDocWindow.h"
#include "app/editors/DRInstWindow.h"
#include "model/DRBank.h"
#include "model/DRInst.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/powerplant/LCommander.h"
#include "platform/powerplant/UDeferred.h"

class TableFixture : public ::testing::Test {
protected:
    void SetUp() override {
        host.SetScreens({Rect{0, 0, 1024, 1280}});
        DorvuApp::RegisterClasses();
        DRInst::SetMiddleC(60);
        LCommander::SetTopCommander(&top);
        mFolder = std::filesystem::temp_directory_path() /
                  ("dorvu-tables-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(mFolder);
    }
    void TearDown() override {
        for (LDocument* document : std::vector<LDocument*>(LDocument::GetDocumentList())) document->Close();
        PP::RunDeferredWork();
        LCommander::SwitchTarget(&top);
        std::filesystem::remove_all(mFolder);
    }

    template <class Window>
    Window* WindowOf(DRDoc* doc) {
        for (LCommander* sub : doc->GetSubCommanders())
            if (auto* w = dynamic_cast<Window*>(sub)) return w;
        return nullptr;
    }

    // A new instrument through the application's constructor, and its table window.
    DRInst* NewInstrument() { return new DRInst(&top, nullptr, nullptr, true); }

    // Clicks the middle of a pane of a window.
    void ClickPane(LWindow* window, LPane* pane) {
        Rect frame;
        ASSERT_TRUE(pane->CalcPortFrameRect(frame));
        host.Click(window, Point{static_cast<SInt16>((frame.top + frame.bottom) / 2),
                                 static_cast<SInt16>((frame.left + frame.right) / 2)});
    }

    std::vector<std::string> AlertTexts() const {
        std::vector<std::string> texts;
        for (const PP::AlertRequest& alert : host.Alerts()) texts.push_back(alert.message);
        return texts;
    }

    static std::string TextOf(LPane* pane) {
        Str255 text;
        pane->GetDescriptor(text);
        return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
    }

    // A file spec in the test's folder (the file need not exist).
    FSSpec SpecFor(const std::string& name) const {
        FSSpec spec;
        FSSpecFromPath((mFolder / name).string(), &spec);
        return spec;
    }

    // Stands in for the application: keeps every command that reaches it.
    struct TopCommander : LCommander {
        bool ObeyCommand(CommandT command, void* param) override {
            commands.push_back(command);
            if (command == 1256 && param != nullptr) rows.push_back(*static_cast<SInt32*>(param));
            if (command == 1335 && param != nullptr) opened.push_back(*static_cast<FSSpec*>(param));
            return true;
        }
        bool Received(CommandT command) const {
            return std::find(commands.begin(), commands.end(), command) != commands.end();
        }
        std::vector<CommandT> commands;
        std::vector<SInt32> rows;
        std::vector<FSSpec> opened;
    };

    PP::HeadlessHost host;
    TopCommander top;
    std::filesystem::path mFolder;
};

// A new instrument and its table window.
class InstFixture : public TableFixture {
protected:
    void SetUp() override {
        TableFixture::SetUp();
        inst = NewInstrument();
        window = WindowOf<DRInstWindow>(inst);
        ASSERT_NE(window, nullptr);
    }
    DRInst* inst = nullptr;
    DRInstWindow* window = nullptr;
};
