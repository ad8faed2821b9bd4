// The envelope editor and the on-screen keyboard of the real application on
// an X server with the FLTK host: a key clicked with the real mouse puts a
// note-on and then a note-off into the engine's ring, real drags turn a knob
// and slide over the keys, and the pictures of both windows are kept for the
// CI's artifacts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/AppCommands.h"
#include "app/CDorvuPrefs.h"
#include "app/DorvuApp.h"
#include "app/editors/CEnvelopeWindow.h"
#include "app/editors/CKeyboard.h"
#include "app/editors/CKeyboardWindow.h"
#include "app/editors/EditorPanes.h"
#include "engine/CDRE.h"
#include "model/DRInst.h"
#include "model/InstRecords.h"
#include "platform/powerplant/LEditField.h"
#include "platform/powerplant/LDocument.h"
#include "platform/powerplant/LEventDispatcher.h"
#include "platform/powerplant/UDeferred.h"
#include "tests/app/editors/fltk/AppOnX.h"
#include "tests/platform/fltk/XvfbSession.h"

namespace {

// The editors and the keyboard of the application as it starts, its untitled
// instrument current.
class EditorsOnX : public AppOnX {
protected:
    void SetUp() override {
        AppOnX::SetUp();
        if (inst != nullptr) app->ObeyCommand(cmd::CurrentInstActive, inst);
    }
};

TEST_F(EditorsOnX, KeyboardClickReachesTheEngineAndBothWindowsAreDrawn) {
    Prefs().keyboardChannel = 3;
    Prefs().velocity = 90;
    app->ObeyCommand(cmd::OpenEnvelopeWindow, nullptr);
    auto* envelope = dynamic_cast<CEnvelopeWindow*>(app->GetEnvelopeWindow());
    ASSERT_NE(envelope, nullptr);
    // The editor shows the instrument while its window is the active one.
    envelope->UpdatePort();
    ASSERT_TRUE(xvfb::WaitUntilDrawn(xvfb::NativeOf(*envelope)));
    ASSERT_TRUE(xvfb::CaptureToPng(BoundsOf(*envelope), xvfb::ArtifactPath("editors_envelope.png")));

    app->ObeyCommand(cmd::OpenKeyboardWindow, nullptr);
    auto* keyboard = dynamic_cast<CKeyboardWindow*>(app->GetKeyboardWindow());
    ASSERT_NE(keyboard, nullptr);
    keyboard->Select();
    keyboard->UpdatePort();
    ASSERT_TRUE(xvfb::WaitUntilDrawn(xvfb::NativeOf(*keyboard)));

    // Middle C, low on the key (below the black keys).
    const Rect key = keyboard->GetKeyboard()->KeyRegion(60).Bounds();
    const Point global = keyboard->PortToGlobal(Point{static_cast<SInt16>(key.bottom - 8), static_cast<SInt16>(key.left + 6)});
    xvfb::Xdotool({"mousemove", std::to_string(global.h), std::to_string(global.v), "mousedown", "1"});
    EXPECT_TRUE(xvfb::RunUntil([this] { return LastPacket(Engine()).status == 0x92; }));
    EXPECT_EQ(LastPacket(Engine()).data1, 60);
    EXPECT_EQ(LastPacket(Engine()).data2, 90);
    EXPECT_TRUE(keyboard->GetKeyboard()->IsKeyDown(60));
    keyboard->UpdatePort();
    ASSERT_TRUE(xvfb::WaitUntilDrawn(xvfb::NativeOf(*keyboard)));
    ASSERT_TRUE(xvfb::CaptureToPng(BoundsOf(*keyboard), xvfb::ArtifactPath("editors_keyboard.png")));

    // The key shows pressed (inverted): its lower part is no longer white.
    xvfb::Picture picture;
    ASSERT_TRUE(picture.Load(xvfb::ArtifactPath("editors_keyboard.png")));
    const Rect lower{static_cast<SInt16>(key.bottom - 20), static_cast<SInt16>(key.left + 3),
                     static_cast<SInt16>(key.bottom - 4), static_cast<SInt16>(key.left + 11)};
    EXPECT_EQ(picture.Count(lower, kWhiteColor), 0);

    xvfb::Xdotool({"mouseup", "1"});
    EXPECT_TRUE(xvfb::RunUntil([this] { return LastPacket(Engine()).status == 0x82; }));
    EXPECT_EQ(LastPacket(Engine()).data1, 60);
    EXPECT_EQ(LastPacket(Engine()).data2, 0);
}

TEST_F(EditorsOnX, RealDragsTurnAKnobAndSlideFromKeyToKey) {
    app->ObeyCommand(cmd::OpenEnvelopeWindow, nullptr);
    auto* envelope = dynamic_cast<CEnvelopeWindow*>(app->GetEnvelopeWindow());
    ASSERT_NE(envelope, nullptr);
    ASSERT_TRUE(xvfb::RunUntil([&] { return envelope->IsVisible(); }));
    envelope->UpdatePort();
    auto stored = [&] {
        auto packet = std::make_unique<EnvelopeWindowPacket>();
        inst->GetEnvelope(packet.get());
        return packet->velocityAmpMod;
    };
    auto& knob = FindPaneAs<LControl>(*envelope, CEnvelopeWindow::kVelocityMod);
    auto& field = FindPaneAs<LEditText>(*envelope, 30);  // the number under the knob
    auto fieldText = [&] {
        Str255 text;
        field.GetDescriptor(text);
        return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
    };
    const SInt32 before = knob.GetValue();
    ASSERT_EQ(stored(), before);
    const Point centre = CentreOf(*envelope, knob);

    // The knob spans -100..100: one step per pixel, up raises, sideways does nothing.
    xvfb::Xdotool({"mousemove", Num(centre.h), Num(centre.v), "mousedown", "1"});
    xvfb::Xdotool({"mousemove", Num(centre.h + 40), Num(centre.v - 25)});
    EXPECT_TRUE(xvfb::RunUntil([&] { return knob.GetValue() == before + 25; })) << knob.GetValue();
    xvfb::Xdotool({"mouseup", "1"});
    EXPECT_TRUE(xvfb::RunUntil([&] { return stored() == before + 25; })) << stored();
    EXPECT_EQ(fieldText(), Num(before + 25));
    // Far down: it stops at its minimum; the moves after the release change nothing.
    // The hand lets go once the knob shows its minimum, as a person's does: a
    // window manager that focuses on a click holds the pointer's input from the
    // press until it has seen it, and the X server then reports the moves and
    // the release held meanwhile at the pointer's last place, so a release and
    // a move sent along with the press would come as a drag to that place.
    xvfb::Xdotool({"mousemove", Num(centre.h), Num(centre.v), "mousedown", "1", "mousemove", Num(centre.h),
                   Num(centre.v + 300)});
    EXPECT_TRUE(xvfb::RunUntil([&] { return knob.GetValue() == -100; })) << knob.GetValue();
    xvfb::Xdotool({"mouseup", "1", "mousemove", Num(centre.h), Num(centre.v - 100)});
    EXPECT_TRUE(xvfb::RunUntil([&] { return stored() == -100; })) << stored();
    EXPECT_TRUE(xvfb::WaitForPointerAt(Point{static_cast<SInt16>(centre.v - 100), centre.h}));
    EXPECT_EQ(knob.GetValue(), -100);
    EXPECT_EQ(fieldText(), "-100");

    CKeyboardWindow* keyboard = OpenKeyboard();
    ASSERT_NE(keyboard, nullptr);
    Prefs().keyboardChannel = 1;
    Prefs().velocity = 100;
    SInt16 seen = Engine().ringWrite.load();
    auto taken = [&] {
        std::vector<std::pair<int, int>> notes;  // status, key
        for (const SInt16 last = Engine().ringWrite.load(); seen != last;) {
            seen = static_cast<SInt16>(seen + 1 >= kRingSlots || seen < 0 ? 0 : seen + 1);
            notes.emplace_back(Engine().midiRing[seen].status, Engine().midiRing[seen].data1);
        }
        return notes;
    };
    std::vector<std::pair<int, int>> notes;
    auto heard = [&](std::vector<std::pair<int, int>> want) {
        return xvfb::RunUntil([&] {
            for (const auto& n : taken()) notes.push_back(n);
            return notes.size() >= want.size();
        }) && notes == want;
    };
    const Point c4 = KeySpot(*keyboard, 60), d4 = KeySpot(*keyboard, 62), e4 = KeySpot(*keyboard, 64);
    xvfb::Xdotool({"mousemove", Num(c4.h), Num(c4.v), "mousedown", "1"});
    EXPECT_TRUE(heard({{0x90, 60}}));
    xvfb::Xdotool({"mousemove", Num(d4.h), Num(d4.v)});
    EXPECT_TRUE(heard({{0x90, 60}, {0x80, 60}, {0x90, 62}}));
    xvfb::Xdotool({"mousemove", Num(e4.h), Num(e4.v)});
    EXPECT_TRUE(heard({{0x90, 60}, {0x80, 60}, {0x90, 62}, {0x80, 62}, {0x90, 64}}));
    EXPECT_TRUE(keyboard->GetKeyboard()->IsKeyDown(64));
    xvfb::Xdotool({"mouseup", "1"});
    EXPECT_TRUE(heard({{0x90, 60}, {0x80, 60}, {0x90, 62}, {0x80, 62}, {0x90, 64}, {0x80, 64}}));
    EXPECT_FALSE(keyboard->GetKeyboard()->IsKeyDown(64));
}

}  // namespace
