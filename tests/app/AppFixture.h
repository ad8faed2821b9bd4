// A fixture for the application object on the headless host: a private
// Preferences folder (XDG_CONFIG_HOME) per test, a 1024-pixel desktop, and a
// start that does what the framework's Run does before its event loop.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppWindows.h"
#include "app/CDorvuPrefs.h"
#include "app/DorvuApp.h"
#include "engine/CDRE.h"
#include "model/DRDoc.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/Resources.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/powerplant/LDocument.h"
#include "platform/powerplant/UDeferred.h"

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // One folder per case, named for it: a parameterised case's names
        // hold "/", which would make a folder inside one left behind.
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        std::replace(name.begin(), name.end(), '/', '-');
        mFolder = std::filesystem::temp_directory_path() / ("dorvu-app-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder / "config");
        setenv("XDG_CONFIG_HOME", (mFolder / "config").c_str(), 1);
        host.SetScreens({Rect{0, 0, 768, 1024}});
        // The window code registers its makers once; tests may put stand-ins
        // in their place, and get the real ones back afterwards.
        DorvuApp::RegisterClasses();
        for (int k = 0; k < static_cast<int>(AppWindowKind::Count); ++k)
            mMakers[k] = GetAppWindowMaker(static_cast<AppWindowKind>(k));
    }

    void TearDown() override {
        Quit();
        for (int k = 0; k < static_cast<int>(AppWindowKind::Count); ++k)
            RegisterAppWindow(static_cast<AppWindowKind>(k), mMakers[k]);
        std::filesystem::remove_all(mFolder);
    }

    // Builds the application and starts it as Run does, before the event loop.
    void Start(std::vector<std::string> launchPaths = {}) {
        // No splash: it would hold every test for two seconds.
        const AppWindowMaker about = GetAppWindowMaker(AppWindowKind::About);
        RegisterAppWindow(AppWindowKind::About, [](LCommander*) -> LWindow* { return nullptr; });
        app = std::make_unique<DorvuApp>();
        RegisterAppWindow(AppWindowKind::About, about);
        app->SetLaunchDocuments(std::move(launchPaths));
        app->Initialize();
        app->StartUp();
        if (LCommander::GetTarget() == nullptr) LCommander::SwitchTarget(app.get());
    }

    // The framework's quit: documents close (unmodified ones without asking), then the object goes.
    void Quit() {
        if (!app) return;
        for (LDocument* document : std::vector<LDocument*>(LDocument::GetDocumentList())) document->Close();
        PP::RunDeferredWork();
        app.reset();
    }

    std::filesystem::path PrefsPath() const { return mFolder / "config" / "Dorvu Preferences"; }

    FSSpec SpecFor(const std::string& name) const {
        FSSpec spec;
        EXPECT_EQ(FSSpecFromPath((mFolder / name).string(), &spec), noErr);
        return spec;
    }

    // The messages of the alerts shown so far.
    std::vector<std::string> AlertTexts() const {
        std::vector<std::string> texts;
        for (const PP::AlertRequest& alert : host.Alerts()) texts.push_back(alert.message);
        return texts;
    }

    static std::size_t DocumentCount() { return LDocument::GetDocumentList().size(); }

    // The started application's engine and settings (its context).
    CDRE& Engine() { return *app->Context().engine; }
    PrefsRecord& Prefs() { return app->Context().prefs; }

    PP::HeadlessHost host;
    std::unique_ptr<DorvuApp> app;
    std::filesystem::path mFolder;
    AppWindowMaker mMakers[static_cast<int>(AppWindowKind::Count)] = {};
};
