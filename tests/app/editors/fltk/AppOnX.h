// The real application started in this process on the test program's X
// server with the FLTK host (its own start-up and registrations), for tests
// that drive its windows with real X input.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppCommands.h"
#include "app/DorvuApp.h"
#include "app/editors/CKeyboard.h"
#include "app/editors/CKeyboardWindow.h"
#include "engine/CDRE.h"
#include "model/DRInst.h"
#include "platform/powerplant/LDocument.h"
#include "platform/powerplant/LEventDispatcher.h"
#include "platform/powerplant/UDeferred.h"
#include "tests/platform/fltk/XvfbSession.h"

inline Rect BoundsOf(const LWindow& window) {
    Rect bounds{};
    window.GetGlobalBounds(bounds);
    return bounds;
}

// The packet the engine's ring took last.
inline DorvuMIDIPacket LastPacket(const CDRE& engine) {
    const SInt16 at = engine.ringWrite.load();
    return at >= 0 ? engine.midiRing[at] : DorvuMIDIPacket{};
}

inline std::string Num(int n) { return std::to_string(n); }

// The global point at the middle of a pane.
inline Point CentreOf(LWindow& window, LPane& pane) {
    Rect frame{};
    pane.CalcPortFrameRect(frame);
    return window.PortToGlobal(
        Point{static_cast<SInt16>((frame.top + frame.bottom) / 2), static_cast<SInt16>((frame.left + frame.right) / 2)});
}

// The application as it starts, with its untitled instrument (two rows).
class AppOnX : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb::Ready()) << "no X server for the FLTK host";
        std::filesystem::create_directories(mConfig);
        setenv("XDG_CONFIG_HOME", mConfig.c_str(), 1);
        FlushEvents(everyEvent, 0);
        app = std::make_unique<DorvuApp>();
        app->Initialize();
        app->StartUp();
        for (LDocument* document : LDocument::GetDocumentList())
            if (auto* found = dynamic_cast<DRInst*>(document)) inst = found;
        ASSERT_NE(inst, nullptr);
        inst->SetNumRows(2);
    }

    void TearDown() override {
        xvfb::Xdotool({"mouseup", "1"});  // whatever a failed step left pressed
        for (LDocument* document : std::vector<LDocument*>(LDocument::GetDocumentList())) document->Close();
        PP::RunDeferredWork();
        app.reset();
        std::filesystem::remove_all(mConfig);
    }

    CKeyboardWindow* OpenKeyboard() {
        app->ObeyCommand(cmd::OpenKeyboardWindow, nullptr);
        auto* keyboard = dynamic_cast<CKeyboardWindow*>(app->GetKeyboardWindow());
        if (keyboard == nullptr) return nullptr;
        keyboard->UpdatePort();
        if (!xvfb::WaitUntilDrawn(xvfb::NativeOf(*keyboard))) return nullptr;
        return keyboard;
    }

    // Where the real mouse goes to play a key: low on it, below the black keys.
    static Point KeySpot(CKeyboardWindow& keyboard, SInt32 key) {
        const Rect r = keyboard.GetKeyboard()->KeyRegion(key).Bounds();
        const bool black = r.right - r.left == CKeyboard::kBlackWidth;
        return keyboard.PortToGlobal(
            Point{static_cast<SInt16>(black ? r.top + 20 : r.bottom - 8), static_cast<SInt16>(r.left + 5)});
    }

    // The application's engine and settings (its context).
    CDRE& Engine() { return *app->Context().engine; }
    PrefsRecord& Prefs() { return app->Context().prefs; }

    const std::filesystem::path mConfig =
        std::filesystem::temp_directory_path() / ("dorvu-app-x-" + std::to_string(::getpid()));
    std::unique_ptr<DorvuApp> app;
    DRInst* inst = nullptr;
};
