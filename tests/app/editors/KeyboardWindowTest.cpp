// The on-screen keyboard plays the real engine: clicks and typed keys put
// note-on and note-off packets into the engine's MIDI ring on the channel
// and with the velocity of the preferences.
#include "app/CDorvuPrefs.h"
#include "app/editors/CKeyboard.h"
#include "app/editors/CKeyboardWindow.h"
#include "engine/CDRE.h"
#include "tests/app/editors/EditorFixture.h"

namespace {

// Drives the on-screen keyboard window through the headless host and reads what reached the real
// engine's MIDI ring. OpenKeyboard opens and selects the window and records the ring's write
// index. Taken then returns the packets written since that index and moves the index on, so each
// expectation sees only the notes caused since the last Taken. Note holds a packet's status, key
// and velocity, and PrintTo makes a failed comparison readable. Status bytes follow MIDI: 0x90
// plus the channel minus one for note-on, 0x80 plus it for note-off.
struct Note {
    UInt8 status, key, velocity;
    friend bool operator==(const Note&, const Note&) = default;
};

void PrintTo(const Note& n, std::ostream* os) {
    *os << std::hex << "{0x" << int(n.status) << ", " << std::dec << int(n.key) << ", " << int(n.velocity) << "}";
}

class KeyboardTest : public EditorsTest {
protected:
    CKeyboardWindow& OpenKeyboard() {
        Start();
        window = dynamic_cast<CKeyboardWindow*>(Open(cmd::OpenKeyboardWindow, &DorvuApp::GetKeyboardWindow));
        EXPECT_NE(window, nullptr);
        window->Select();
        // Starting from the current write index keeps notes written at startup or by earlier
        // windows out of the first Taken.
        mSeen = Engine().ringWrite.load();
        return *window;
    }
    // The packets the engine's ring took since the last call.
    std::vector<Note> Taken() {
        std::vector<Note> notes;
        const SInt16 last = Engine().ringWrite.load();
        for (SInt16 i = mSeen; i != last;) {
            // ringWrite names the last slot written, so each step advances first and then reads.
            // From mSeen 5 to a last of 7 it reads slots 6 and 7. Stepping past the last slot, or
            // starting from the initial -1, wraps the index to 0.
            i = static_cast<SInt16>(i + 1 >= kRingSlots || i < 0 ? 0 : i + 1);
            const DorvuMIDIPacket& p = Engine().midiRing[i];
            notes.push_back(Note{p.status, p.data1, p.data2});
        }
        mSeen = last;
        return notes;
    }
    Point KeyCentre(SInt32 key) {
        const Rect r = window->GetKeyboard()->KeyRegion(key).Bounds();
        // Low in the key: below the black keys for white ones.
        const bool black = r.right - r.left == CKeyboard::kBlackWidth;
        // A black key is 40 pixels tall, so top + 20 is its middle; a white key is hit 8 pixels
        // above its bottom, below the reach of the black keys.
        return Point{static_cast<SInt16>(black ? r.top + 20 : r.bottom - 8), static_cast<SInt16>(r.left + 5)};
    }
    CKeyboardWindow* window = nullptr;
    SInt16 mSeen = -1;
};

TEST_F(KeyboardTest, ClickingAKeyPlaysItUntilTheButtonComesUp) {
    CKeyboardWindow& w = OpenKeyboard();
    Prefs().keyboardChannel = 1;
    Prefs().velocity = 100;
    host.MouseDown(&w, KeyCentre(60));
    // Channel 1 gives note-on 0x90 with the preference's velocity; the note-off that ends it
    // carries velocity 0.
    EXPECT_EQ(Taken(), (std::vector<Note>{{0x90, 60, 100}}));
    EXPECT_TRUE(w.GetKeyboard()->IsKeyDown(60));
    host.MouseDrag(&w, KeyCentre(60));  // still on the key: nothing more
    EXPECT_EQ(Taken(), (std::vector<Note>{}));
    host.MouseUp(&w, Point{300, 400});  // anywhere
    EXPECT_EQ(Taken(), (std::vector<Note>{{0x80, 60, 0}}));
    EXPECT_FALSE(w.GetKeyboard()->IsKeyDown(60));
    host.MouseDown(&w, KeyCentre(61));
    host.MouseUp(&w, KeyCentre(61));
    EXPECT_EQ(Taken(), (std::vector<Note>{{0x90, 61, 100}, {0x80, 61, 0}}));
}

TEST_F(KeyboardTest, SlidingWithTheButtonDownMovesTheNoteFromKeyToKey) {
    CKeyboardWindow& w = OpenKeyboard();
    Prefs().keyboardChannel = 2;
    Prefs().velocity = 80;
    const Rect keys = w.GetKeyboard()->KeyRegion(21).Bounds();
    const Point offTheKeys{static_cast<SInt16>(keys.bottom + 20), KeyCentre(64).h};
    host.MouseDown(&w, KeyCentre(60));
    host.MouseDrag(&w, KeyCentre(61));  // onto the black key
    host.MouseDrag(&w, KeyCentre(64));  // the drag skipped 62 and 63
    // Channel 2 makes 0x91 and 0x81. Each move onto a new key ends the old note before starting
    // the new one, and the keys 62 and 63 that the drag skipped sound nothing.
    EXPECT_EQ(Taken(), (std::vector<Note>{{0x91, 60, 80}, {0x81, 60, 0}, {0x91, 61, 80}, {0x81, 61, 0}, {0x91, 64, 80}}));
    EXPECT_TRUE(w.GetKeyboard()->IsKeyDown(64));
    EXPECT_FALSE(w.GetKeyboard()->IsKeyDown(60));
    host.MouseDrag(&w, offTheKeys);  // below the keyboard: silence
    EXPECT_EQ(Taken(), (std::vector<Note>{{0x81, 64, 0}}));
    host.MouseDrag(&w, KeyCentre(62));  // back on a key
    host.MouseUp(&w, KeyCentre(62));
    EXPECT_EQ(Taken(), (std::vector<Note>{{0x91, 62, 80}, {0x81, 62, 0}}));
    // Keys 21 to 108 are all the keys the keyboard has; none may be left down once the button is
    // up.
    for (SInt32 key = 21; key <= 108; ++key) EXPECT_FALSE(w.GetKeyboard()->IsKeyDown(key)) << key;

    // Moves without a press play nothing.
    host.MouseDrag(&w, KeyCentre(67));
    EXPECT_EQ(Taken(), (std::vector<Note>{}));
}

TEST_F(KeyboardTest, ChannelPopupAndVelocitySliderSetThePreferences) {
    Start();
    // A window kept from the last run would show old values, so it is closed and its deferred
    // close is run before the preferences are set.
    if (LWindow* kept = app->GetKeyboardWindow()) {  // reopened from the last run: built anew below
        host.CloseBox(kept);
        PP::RunDeferredWork();
    }
    Prefs().keyboardChannel = 5;
    Prefs().velocity = 70;
    CKeyboardWindow& w = *dynamic_cast<CKeyboardWindow*>(Open(cmd::OpenKeyboardWindow, &DorvuApp::GetKeyboardWindow));
    EXPECT_EQ(PaneOf(w, CKeyboardWindow::kChannelPopup).GetValue(), 5);
    EXPECT_EQ(PaneOf(w, CKeyboardWindow::kVelocitySlider).GetValue(), 70);
    window = &w;
    w.Select();
    // This is OpenKeyboard's bookkeeping done by hand, because here the window had to be opened
    // after the preferences changed.
    mSeen = Engine().ringWrite.load();
    PaneOf(w, CKeyboardWindow::kChannelPopup).SetValue(10);
    PaneOf(w, CKeyboardWindow::kVelocitySlider).SetValue(33);
    EXPECT_EQ(Prefs().keyboardChannel, 10);
    EXPECT_EQ(Prefs().velocity, 33);
    host.Key('d');
    // Channel 10 gives status 0x99 and the slider's 33 becomes the velocity; the typed 'd' plays
    // key 52.
    EXPECT_EQ(Taken(), (std::vector<Note>{{0x99, 52, 33}}));
}

TEST_F(KeyboardTest, TypedKeysPlayAndTheirReleaseEndsBothTwins) {
    CKeyboardWindow& w = OpenKeyboard();
    Prefs().keyboardChannel = 1;
    Prefs().velocity = 100;
    ASSERT_EQ(LCommander::GetTarget(), &w);
    host.Key('a');
    host.Key('a', 0, autoKey);
    host.Key('a', 0, autoKey);
    // Auto-repeats of the held key send nothing more, so there is one note-on for key 48.
    EXPECT_EQ(Taken(), (std::vector<Note>{{0x90, 48, 100}}));
    host.Key('A', shiftKey, keyUp);
    // Releasing with shift held ends both key 60, the shifted twin, and key 48.
    EXPECT_EQ(Taken(), (std::vector<Note>{{0x80, 60, 0}, {0x80, 48, 0}}));
    for (char c : {'m', '/', 'J', '['}) host.Key(c);
    EXPECT_EQ(Taken(), (std::vector<Note>{{0x90, 41, 100}, {0x90, 47, 100}, {0x90, 71, 100}, {0x90, 77, 100}}));
    host.Key('z');
    host.Key('M', shiftKey);
    // Neither 'z' nor a shifted 'M' plays a key, so the ring receives nothing.
    EXPECT_TRUE(Taken().empty());
}

TEST_F(KeyboardTest, CommandShiftTReleasesThenPlaysEveryKeyAlternately) {
    CKeyboardWindow& w = OpenKeyboard();
    // Straight to the window: the menu bar takes command-T first while its item is enabled.
    EventRecord commandShiftT;
    commandShiftT.what = keyDown;
    commandShiftT.message = 't';
    commandShiftT.modifiers = cmdKey | shiftKey;
    auto count = [](const std::vector<Note>& notes, UInt8 status) {
        return std::count_if(notes.begin(), notes.end(), [&](const Note& n) { return (n.status & 0xF0) == status; });
    };
    EXPECT_TRUE(w.HandleKeyPress(commandShiftT));
    std::vector<Note> first = Taken();
    // The first press releases every key from 21 through 84, which is 84 - 21 + 1 = 64 keys, in
    // rising order.
    EXPECT_EQ(first.size(), 64u);
    EXPECT_EQ(count(first, 0x80), 64);
    EXPECT_EQ(first.front().key, 21);
    EXPECT_EQ(first.back().key, 84);
    EXPECT_TRUE(w.HandleKeyPress(commandShiftT));
    // The second press plays the same 64 keys and the third releases them again, so the command
    // alternates.
    EXPECT_EQ(count(Taken(), 0x90), 64);
    EXPECT_TRUE(w.HandleKeyPress(commandShiftT));
    EXPECT_EQ(count(Taken(), 0x80), 64);
}

TEST_F(KeyboardTest, KeyRegionsFollowTheKeyboardsShape) {
    CKeyboardWindow& w = OpenKeyboard();
    CKeyboard& k = *w.GetKeyboard();
    Rect frame{};
    k.CalcPortFrameRect(frame);
    // 52 white keys from A 21 to C 108: 729 pixels.
    EXPECT_EQ(k.KeyRegion(108).Bounds().right - frame.left, 729);
    // The lowest A has no left notch; the highest C is a plain white key.
    const QDRegion lowA = k.KeyRegion(21);
    EXPECT_TRUE(lowA.Contains(Point{static_cast<SInt16>(frame.top + 2), static_cast<SInt16>(frame.left + 1)}));
    // Near the top edge the low A contains left + 1 but not left + 13.
    EXPECT_FALSE(lowA.Contains(Point{static_cast<SInt16>(frame.top + 2), static_cast<SInt16>(frame.left + 13)}));
    const QDRegion topC = k.KeyRegion(108);
    EXPECT_EQ(topC, QDRegion(topC.Bounds()));
    EXPECT_EQ(topC.Bounds().right - topC.Bounds().left, 15);
    // A black key is 6 by 40 and lies over the notches of its neighbours.
    const Rect black = k.KeyRegion(61).Bounds();
    EXPECT_EQ(black.right - black.left, 6);
    EXPECT_EQ(black.bottom - black.top, 40);
    // The neighbouring white keys' regions leave the black key's rectangle out, so neither key 60
    // nor key 62 overlaps it.
    EXPECT_FALSE(k.KeyRegion(60).Intersects(black));
    EXPECT_FALSE(k.KeyRegion(62).Intersects(black));
    // A click outside every key plays nothing.
    host.MouseDown(&w, Point{static_cast<SInt16>(frame.top + 70), static_cast<SInt16>(frame.left + 5)});
    host.MouseUp(&w, Point{static_cast<SInt16>(frame.top + 70), static_cast<SInt16>(frame.left + 5)});
    EXPECT_TRUE(Taken().empty());
}

TEST_F(KeyboardTest, MiddleCIsGrayAndAPressedKeyIsInverted) {
    CKeyboardWindow& w = OpenKeyboard();
    host.DrawPending();
    const QDRegion middleC = w.GetKeyboard()->KeyRegion(60);
    bool gray = false;
    for (const PP::DrawRecord& r : host.DrawLog())
        gray |= r.kind == PP::DrawRecord::Kind::Shape && r.verb == PP::ShapeVerb::Paint &&
                r.state.fore == RGBColor{0x8FFF, 0x8FFF, 0x8FFF} && middleC.Intersects(r.rect);
    EXPECT_TRUE(gray);
    host.ClearDrawLog();
    // NoteOn on the view marks the key as down, and the redraw that follows inverts the key's
    // area.
    w.GetKeyboard()->NoteOn(60);
    host.DrawPending();
    bool inverted = false;
    for (const PP::DrawRecord& r : host.DrawLog())
        inverted |= r.kind == PP::DrawRecord::Kind::Shape && r.verb == PP::ShapeVerb::Invert && middleC.Intersects(r.rect);
    EXPECT_TRUE(inverted);
    EXPECT_GT(host.CountDrawn(PP::DrawRecord::Kind::Image), 0u);  // the black keys' picture
}

TEST_F(KeyboardTest, ClosingTellsTheApplication) {
    CKeyboardWindow& w = OpenKeyboard();
    host.CloseBox(&w);
    // The close finishes in deferred work; only after that work runs does the application clear
    // its pointer.
    PP::RunDeferredWork();
    EXPECT_EQ(app->GetKeyboardWindow(), nullptr);
}

}  // namespace
