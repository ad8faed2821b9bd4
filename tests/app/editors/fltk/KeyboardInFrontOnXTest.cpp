// The on-screen keyboard of the real application beside its instrument window
// on an X server: the click that brings the keyboard forward plays its key,
// and the floating editors stay on the instrument while the keyboard is in
// front, so a musician plays and edits at once.
#include "tests/app/editors/fltk/AppOnX.h"

#include <memory>

#include "app/editors/CEnvelopeWindow.h"
#include "app/editors/EditorPanes.h"
#include "model/InstRecords.h"
#include "platform/powerplant/LControl.h"
#include "platform/powerplant/UDesktop.h"

namespace {

// The application as it starts, with the four editors and the keyboard open
// and the instrument's window in front.
class KeyboardInFront : public AppOnX {
protected:
    void SetUp() override {
        AppOnX::SetUp();
        if (HasFatalFailure()) return;
        keyboard = OpenKeyboard();
        ASSERT_NE(keyboard, nullptr);
        for (CommandT open : {cmd::OpenEnvelopeWindow, cmd::OpenFilterWindow, cmd::OpenLFOWindow, cmd::OpenTuningWindow})
            app->ObeyCommand(open, nullptr);
        inst->GetWindow()->Select();
        ASSERT_TRUE(xvfb::WaitUntilDrawn(xvfb::NativeOf(*inst->GetWindow())));
        ASSERT_TRUE(xvfb::WaitUntilDrawn(xvfb::NativeOf(*keyboard)));
        ASSERT_FALSE(keyboard->IsActive());
        Prefs().keyboardChannel = 1;
        Prefs().velocity = 100;
    }

    // A key of the keyboard pressed and released with the real mouse: the
    // note-on and the note-off reach the engine.
    void PlayKey(SInt32 key) {
        const Point spot = KeySpot(*keyboard, key);
        xvfb::Xdotool({"mousemove", Num(spot.h), Num(spot.v), "mousedown", "1"});
        EXPECT_TRUE(xvfb::RunUntil([&] { return LastPacket(Engine()).status == 0x90 && LastPacket(Engine()).data1 == key; }))
            << "no note-on for key " << key;
        xvfb::Xdotool({"mouseup", "1"});
        EXPECT_TRUE(xvfb::RunUntil([&] { return LastPacket(Engine()).status == 0x80 && LastPacket(Engine()).data1 == key; }))
            << "no note-off for key " << key;
    }

    struct Editor {
        const char* name;
        LWindow* window;
    };
    std::vector<Editor> Editors() const {
        return {{"envelope", app->GetEnvelopeWindow()},
                {"filter", app->GetFilterWindow()},
                {"LFO", app->GetLFOWindow()},
                {"tuning", app->GetTuningWindow()}};
    }

    CKeyboardWindow* keyboard = nullptr;
};

TEST_F(KeyboardInFront, TheClickThatBringsTheKeyboardForwardPlaysItsKey) {
    PlayKey(62);
    EXPECT_TRUE(keyboard->IsActive());
    EXPECT_EQ(UDesktop::FetchTopRegular(), keyboard);
    PlayKey(64);
}

// After the click, letters typed with the real keyboard play notes: 'a' is
// key 48, down while the letter is held.
TEST_F(KeyboardInFront, LettersPlayOnceAClickBroughtTheKeyboardForward) {
    PlayKey(62);
    CKeyboard& keys = *keyboard->GetKeyboard();
    xvfb::Xdotool({"keydown", "a"});
    EXPECT_TRUE(xvfb::RunUntil([&] { return keys.IsKeyDown(48); }));
    EXPECT_EQ(LastPacket(Engine()).status, 0x90);
    EXPECT_EQ(LastPacket(Engine()).data1, 48);
    xvfb::Xdotool({"keyup", "a"});
    EXPECT_TRUE(xvfb::RunUntil([&] { return !keys.IsKeyDown(48); }));
}

TEST_F(KeyboardInFront, TheEditorsStayOnTheInstrumentWhileTheKeyboardIsInFront) {
    PlayKey(60);
    ASSERT_TRUE(keyboard->IsActive());
    EXPECT_EQ(app->GetCurrentInst(), inst);
    for (const Editor& editor : Editors()) {
        ASSERT_NE(editor.window, nullptr) << editor.name;
        EXPECT_TRUE(editor.window->IsEnabled()) << editor.name;
    }

    // The envelope's velocity knob dragged up with the real mouse changes the instrument.
    auto* envelope = app->GetEnvelopeWindow();
    auto& knob = FindPaneAs<LControl>(*envelope, CEnvelopeWindow::kVelocityMod);
    auto stored = [&] {
        auto packet = std::make_unique<EnvelopeWindowPacket>();
        inst->GetEnvelope(packet.get());
        return packet->velocityAmpMod;
    };
    const SInt32 before = stored();
    const Point centre = CentreOf(*envelope, knob);
    xvfb::Xdotool({"mousemove", Num(centre.h), Num(centre.v), "mousedown", "1", "mousemove", Num(centre.h),
                   Num(centre.v - 10), "mouseup", "1"});
    EXPECT_TRUE(xvfb::RunUntil([&] { return stored() == before + 10; })) << stored();

    // A bank's table in front: the editors show no instrument.
    app->ObeyCommand(cmd::NewBank, nullptr);
    EXPECT_EQ(app->GetCurrentInst(), nullptr);
    for (const Editor& editor : Editors()) EXPECT_FALSE(editor.window->IsEnabled()) << editor.name;
}

}  // namespace
