// The envelope editor and the on-screen keyboard of the real application on
// an X server with the FLTK host: a key clicked with the real mouse puts a
// note-on and then a note-off into the engine's ring, and the pictures of
// both windows are kept for the CI's artifacts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/AppCommands.h"
#include "app/CDorvuPrefs.h"
#include "app/DorvuApp.h"
#include "app/editors/CEnvelopeWindow.h"
#include "app/editors/CKeyboard.h"
#include "app/editors/CKeyboardWindow.h"
#include "engine/CDRE.h"
#include "model/DRInst.h"
#include "platform/powerplant/LDocument.h"
#include "platform/powerplant/LEventDispatcher.h"
#include "platform/powerplant/UDeferred.h"
#include "tests/platform/fltk/xvfb_session.h"

namespace {

Rect BoundsOf(const LWindow& window) {
    Rect bounds{};
    window.GetGlobalBounds(bounds);
    return bounds;
}

// The packet the engine's ring took last.
DorvuMIDIPacket LastPacket() {
    const SInt16 at = gEngine->ringWrite.load();
    return at >= 0 ? gEngine->midiRing[at] : DorvuMIDIPacket{};
}

TEST(EditorsOnX, KeyboardClickReachesTheEngineAndBothWindowsAreDrawn) {
    ASSERT_TRUE(xvfb::Ready()) << "no X server for the FLTK host";
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("dorvu-editors-x-" + std::to_string(::getpid()));
    std::filesystem::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    FlushEvents(everyEvent, 0);

    auto app = std::make_unique<DorvuApp>();
    app->Initialize();
    app->StartUp();
    DRInst* inst = nullptr;
    for (LDocument* document : LDocument::GetDocumentList())
        if (auto* found = dynamic_cast<DRInst*>(document)) inst = found;
    ASSERT_NE(inst, nullptr);
    inst->SetNumRows(2);
    app->ObeyCommand(cmd::CurrentInstActive, inst);
    gPrefs.keyboardChannel = 3;
    gPrefs.velocity = 90;
    app->ObeyCommand(cmd::OpenEnvelopeWindow, nullptr);
    auto* envelope = dynamic_cast<CEnvelopeWindow*>(app->GetEnvelopeWindow());
    ASSERT_NE(envelope, nullptr);
    // The editor shows the instrument while its window is the active one.
    envelope->UpdatePort();
    xvfb::Pump(0.5);
    ASSERT_TRUE(xvfb::CaptureToPng(BoundsOf(*envelope), xvfb::ArtifactPath("editors_envelope.png")));

    app->ObeyCommand(cmd::OpenKeyboardWindow, nullptr);
    auto* keyboard = dynamic_cast<CKeyboardWindow*>(app->GetKeyboardWindow());
    ASSERT_NE(keyboard, nullptr);
    keyboard->Select();
    keyboard->UpdatePort();
    xvfb::Pump(0.5);

    // Middle C, low on the key (below the black keys).
    const Rect key = keyboard->GetKeyboard()->KeyRegion(60).Bounds();
    const Point global = keyboard->PortToGlobal(Point{static_cast<SInt16>(key.bottom - 8), static_cast<SInt16>(key.left + 6)});
    xvfb::Xdotool({"mousemove", std::to_string(global.h), std::to_string(global.v), "mousedown", "1"});
    EXPECT_TRUE(xvfb::RunUntil([] { return LastPacket().status == 0x92; }));
    EXPECT_EQ(LastPacket().data1, 60);
    EXPECT_EQ(LastPacket().data2, 90);
    EXPECT_TRUE(keyboard->GetKeyboard()->IsKeyDown(60));
    keyboard->UpdatePort();
    xvfb::Pump(0.3);
    ASSERT_TRUE(xvfb::CaptureToPng(BoundsOf(*keyboard), xvfb::ArtifactPath("editors_keyboard.png")));

    // The key shows pressed (inverted): its lower part is no longer white.
    xvfb::Picture picture;
    ASSERT_TRUE(picture.Load(xvfb::ArtifactPath("editors_keyboard.png")));
    const Rect lower{static_cast<SInt16>(key.bottom - 20), static_cast<SInt16>(key.left + 3),
                     static_cast<SInt16>(key.bottom - 4), static_cast<SInt16>(key.left + 11)};
    EXPECT_EQ(picture.Count(lower, kWhiteColor), 0);

    xvfb::Xdotool({"mouseup", "1"});
    EXPECT_TRUE(xvfb::RunUntil([] { return LastPacket().status == 0x82; }));
    EXPECT_EQ(LastPacket().data1, 60);
    EXPECT_EQ(LastPacket().data2, 0);

    for (LDocument* document : std::vector<LDocument*>(LDocument::GetDocumentList())) document->Close();
    PP::RunDeferredWork();
    app.reset();
    std::filesystem::remove_all(config);
}

}  // namespace
