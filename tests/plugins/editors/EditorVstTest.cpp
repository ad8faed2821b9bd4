// The VST editor on the headless host, through a DorvuVST object: its
// rectangle, its controls reaching the programs and the engine, the file
// buttons with a scripted chooser, the displays, and what reaches the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/host/headless/HeadlessHost.h"
#include "plugins/vst/DREditor.h"
#include "plugins/vst/DorvuVST.h"
#include "tests/plugins/PluginFixtures.h"

namespace {

std::vector<VstInt32> gHostCalls;
struct Automation {
    VstInt32 index;
    float value;
};
std::vector<Automation> gAutomations;

VstIntPtr Host(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt) {
    gHostCalls.push_back(opcode);
    if (opcode == audioMasterAutomate) gAutomations.push_back({index, opt});
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

Point Middle(const CRect& r) { return Point{static_cast<SInt16>((r.top + r.bottom) / 2), static_cast<SInt16>((r.left + r.right) / 2)}; }

class VstEditor : public ::testing::Test {
protected:
    void SetUp() override {
        gHostCalls.clear();
        gAutomations.clear();
        effect = std::make_unique<DorvuVST>(Host);
        editor = dynamic_cast<DREditor*>(effect->getEditor());
        ASSERT_NE(editor, nullptr);
    }
    void Open() {
        ASSERT_EQ(effect->dispatcher(effEditOpen, 0, 0, nullptr, 0), 1);
        ASSERT_NE(editor->getFrame(), nullptr);
    }
    void Click(CControl* control) { host.Click(editor->getFrame(), Middle(control->getViewSize())); }
    // A click on a slider's track where the handle's middle stands for `value`.
    void ClickSlider(CHorizontalSlider* slider, float value) {
        const CRect& r = slider->getViewSize();
        host.Click(editor->getFrame(), Point{static_cast<SInt16>((r.top + r.bottom) / 2),
                                             static_cast<SInt16>(119 + 6 + static_cast<int>(value * 148 + 0.5f))});
    }
    void SelectFile(const std::string& path) {
        host.ScriptChooseFile(plugtest::SpecFor(path));
        Click(editor->SelectButton());
    }
    int Automations() const { return static_cast<int>(std::count(gHostCalls.begin(), gHostCalls.end(), audioMasterAutomate)); }
    // Automations of anything but the announced "Edits" parameter (index 0).
    int PrivateAutomations() const {
        return static_cast<int>(
            std::count_if(gAutomations.begin(), gAutomations.end(), [](const Automation& a) { return a.index != 0; }));
    }

    PP::HeadlessHost host;
    plugtest::Fixtures files;
    std::unique_ptr<DorvuVST> effect;
    DREditor* editor = nullptr;
};

TEST_F(VstEditor, AnnouncesItsEditorAndItsRectangle) {
    EXPECT_NE(effect->getAeffect()->flags & effFlagsHasEditor, 0);
    ERect* rect = nullptr;
    ASSERT_EQ(effect->dispatcher(effEditGetRect, 0, 0, &rect, 0), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    // Hosts size their window right - left by bottom - top: the whole picture.
    EXPECT_EQ(rect->bottom, 237);
    EXPECT_EQ(rect->right, 302);
}

TEST_F(VstEditor, ControlsExistOnlyWhileOpen) {
    EXPECT_EQ(editor->HeadroomSlider(), nullptr);
    editor->setValue(kControlHeadroom);  // closed: nothing happens
    Open();
    EXPECT_NE(editor->HeadroomSlider(), nullptr);
    EXPECT_EQ(editor->getFrame()->GetSubPanes().size(), 10u);
    effect->dispatcher(effEditClose, 0, 0, nullptr, 0);
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->NameDisplay(), nullptr);
    effect->setParameter(kControlPolyphony, 1.0f);  // tells the closed editor
    Open();  // again
    EXPECT_FLOAT_EQ(editor->PolyphonySlider()->getValue(), 1.0f);
    // A host that opens an open editor again keeps the one frame and its controls.
    CFrame* frame = editor->getFrame();
    Open();
    EXPECT_EQ(editor->getFrame(), frame);
    EXPECT_EQ(frame->GetSubPanes().size(), 10u);
}

TEST_F(VstEditor, SlidersSetVoicesAndHeadroomOfTheProgramAndTheEngine) {
    Open();
    ClickSlider(editor->PolyphonySlider(), 1.0f);
    EXPECT_EQ(effect->Program(0).maxVoices, 64);
    EXPECT_EQ(effect->Engine().voiceLimit, 64u);
    EXPECT_EQ(editor->PolyphonyDisplay()->getText(), "64");

    ClickSlider(editor->HeadroomSlider(), 0.6f);
    EXPECT_EQ(effect->Program(0).headroomStep, 3);
    EXPECT_EQ(effect->Engine().headroom, 3);
    EXPECT_EQ(editor->HeadroomDisplay()->getText(), "18dB");

    // Dragging past the left end gives the least.
    const CRect& r = editor->PolyphonySlider()->getViewSize();
    host.MouseDown(editor->getFrame(), Middle(r));
    host.MouseDrag(editor->getFrame(), Point{Middle(r).v, 20});
    host.MouseUp(editor->getFrame(), Point{Middle(r).v, 20});
    EXPECT_EQ(effect->Program(0).maxVoices, 1);
    EXPECT_EQ(editor->PolyphonyDisplay()->getText(), "1");
}

TEST_F(VstEditor, StreamSwitchReachesTheProgram) {
    Open();
    Click(editor->StreamButton());
    EXPECT_EQ(effect->Program(0).streamFlag, 1);
    EXPECT_FLOAT_EQ(editor->StreamButton()->getValue(), 1.0f);
    Click(editor->StreamButton());
    EXPECT_EQ(effect->Program(0).streamFlag, 0);
}

TEST_F(VstEditor, SelectLoadsTheChosenFileAndShowsItsName) {
    Open();
    SelectFile(files.instrument);
    ASSERT_EQ(host.FileRequests().size(), 1u);
    EXPECT_EQ(host.FileRequests()[0].prompt, "Select a Dorvu Instrument or Bank");
    EXPECT_EQ(effect->Engine().ready.load(), 1);
    EXPECT_EQ(editor->NameDisplay()->getText(), "Sine.drin");
    EXPECT_FLOAT_EQ(editor->SelectButton()->getValue(), 0.0f);  // released again

    // Cancelling leaves the file playing.
    host.ScriptCancel();
    Click(editor->SelectButton());
    EXPECT_EQ(effect->Engine().ready.load(), 1);
    EXPECT_EQ(editor->NameDisplay()->getText(), "Sine.drin");
}

// A file the song names but that is not there is shown as missing when the
// editor opens; once it is back, Reload finds and loads it.
TEST_F(VstEditor, AMissingFileIsShownAndReloadFindsItOnceItIsBack) {
    const std::vector<UInt8> chunk = plugtest::Fixtures::Chunk({files.instrument}, kVSTSettingsTexts);
    for (const plugtest::AwayCase& away : plugtest::AwayCases(files)) {
        SCOPED_TRACE(away.what);
        plugtest::StMovedAway moved(away.path);
        std::vector<UInt8> given = chunk;
        effect->setChunk(given.data(), VstInt32(given.size()));
        Open();
        const std::string name = away.missing;
        EXPECT_EQ(editor->NameDisplay()->getText(), "Missing: " + name);
        EXPECT_EQ(effect->Engine().ready.load(), 0);

        moved.Back();
        Click(editor->ReloadButton());
        EXPECT_EQ(editor->NameDisplay()->getText(), "Sine.drin");
        EXPECT_EQ(effect->Engine().ready.load(), 1);
        effect->dispatcher(effEditClose, 0, 0, nullptr, 0);
    }
}

TEST_F(VstEditor, ClearEmptiesTheNameAndReloadLoadsAgain) {
    Open();
    SelectFile(files.instrument);
    Click(editor->ReloadButton());
    EXPECT_EQ(effect->Engine().ready.load(), 1);

    // Pressing acts; releasing does nothing more.
    host.MouseDown(editor->getFrame(), Middle(editor->ClearButton()->getViewSize()));
    EXPECT_EQ(editor->NameDisplay()->getText(), "");
    EXPECT_FALSE(effect->Program(0).HasFile());
    EXPECT_EQ(effect->Engine().ready.load(), 0);
    EXPECT_FLOAT_EQ(editor->ClearButton()->getValue(), 1.0f);
    host.MouseUp(editor->getFrame(), Middle(editor->ClearButton()->getViewSize()));
    EXPECT_FLOAT_EQ(editor->ClearButton()->getValue(), 0.0f);
}

TEST_F(VstEditor, PrivateControlsAreNeverAutomatedToTheHost) {
    Open();
    ClickSlider(editor->HeadroomSlider(), 1.0f);
    Click(editor->StreamButton());
    Click(editor->ReloadButton());
    Click(editor->ClearButton());
    EXPECT_EQ(PrivateAutomations(), 0);
    EXPECT_EQ(effect->Program(0).headroomStep, 5);
}

// The controls are no host parameters: each change the user makes is told
// to the host as a change of the plug-in's state (audioMasterUpdateDisplay)
// and as a new value of the one announced parameter, "Edits" (index 0,
// audioMasterAutomate), which hosts take as a modified song; a button's
// release changes nothing.
TEST_F(VstEditor, EachChangeInTheEditorIsToldToTheHost) {
    Open();
    auto told = [] { return static_cast<int>(std::count(gHostCalls.begin(), gHostCalls.end(), audioMasterUpdateDisplay)); };
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"voice-limit slider", [&] { ClickSlider(editor->PolyphonySlider(), 1.0f); }},
        {"headroom slider", [&] { ClickSlider(editor->HeadroomSlider(), 0.6f); }},
        {"stream switch", [&] { Click(editor->StreamButton()); }},
        {"Reload", [&] { Click(editor->ReloadButton()); }},
        {"Clear", [&] { Click(editor->ClearButton()); }},
    };
    float last = effect->getParameter(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = told();
        const int automated = Automations();
        c.act();
        EXPECT_EQ(told(), before + 1);
        ASSERT_EQ(Automations(), automated + 1);
        EXPECT_EQ(gAutomations.back().index, 0);
        EXPECT_NE(gAutomations.back().value, last);  // a new value each time, or a host sees no change
        EXPECT_FLOAT_EQ(effect->getParameter(0), gAutomations.back().value);
        last = gAutomations.back().value;
    }
    const int before = told();
    host.MouseDown(editor->getFrame(), Middle(editor->ReloadButton()->getViewSize()));
    EXPECT_EQ(told(), before + 1);
    host.MouseUp(editor->getFrame(), Middle(editor->ReloadButton()->getViewSize()));
    EXPECT_EQ(told(), before + 1);
    EXPECT_EQ(Automations(), 6);
    EXPECT_EQ(PrivateAutomations(), 0);
}

// The value moves on by a hundredth with each edit and starts again at 0
// after 0.99, so that two edits in a row never send the same value.
TEST_F(VstEditor, TheEditsValueNeverRepeatsFromOneEditToTheNext) {
    Open();
    struct Case {
        float from, next;
    };
    for (const Case& c : {Case{0.0f, 0.01f}, Case{0.5f, 0.51f}, Case{0.99f, 0.0f}, Case{1.0f, 0.01f}}) {
        SCOPED_TRACE(c.from);
        effect->setParameter(0, c.from);
        Click(editor->ReloadButton());
        ASSERT_FALSE(gAutomations.empty());
        EXPECT_NEAR(gAutomations.back().value, c.next, 1e-6);
    }
}

TEST_F(VstEditor, AProgramChangeShowsTheProgramsValues) {
    std::vector<UInt8> chunk = plugtest::Fixtures::Chunk({"", ""}, kVSTSettingsTexts, 1);
    ASSERT_GT(effect->setChunk(chunk.data(), static_cast<VstInt32>(chunk.size())), 0);
    Open();
    effect->setParameter(kControlPolyphony, 0.0f);
    effect->setParameter(kControlHeadroom, 0.4f);
    EXPECT_EQ(editor->PolyphonyDisplay()->getText(), "1");
    effect->setProgram(1);  // 16 voices, step 0, streaming
    EXPECT_FLOAT_EQ(editor->PolyphonySlider()->getValue(), 15.0f / 63.0f);
    EXPECT_EQ(editor->PolyphonyDisplay()->getText(), "16");
    EXPECT_FLOAT_EQ(editor->HeadroomSlider()->getValue(), 0.0f);
    EXPECT_EQ(editor->HeadroomDisplay()->getText(), "0dB");
    EXPECT_FLOAT_EQ(editor->StreamButton()->getValue(), 1.0f);
}

TEST_F(VstEditor, DrawsItsPicturesAndTexts) {
    Open();
    host.DrawPending();
    EXPECT_TRUE(host.TextWasDrawn("16"));
    EXPECT_TRUE(host.TextWasDrawn("0dB"));
    EXPECT_TRUE(host.TextWasDrawn("3.7.3 x86"));
    std::set<ResID> pictures;
    for (const PP::DrawRecord& r : host.DrawLog())
        if (r.kind == PP::DrawRecord::Kind::Image) pictures.insert(r.imageID);
    EXPECT_EQ(pictures, (std::set<ResID>{129, 130, 131, 133, 136, 137, 200}));
}

TEST(VstEditorTexts, FileNamesLongerThan50AreShortened) {
    struct Case {
        std::size_t length;
        std::string shown;
    };
    const std::string fifty(50, 'n');
    for (const Case& c : {Case{50, fifty}, Case{51, std::string(21, 'n') + "..."}, Case{0, ""}}) {
        unsigned char name[64] = {static_cast<unsigned char>(c.length)};
        std::memset(name + 1, 'n', c.length);
        char text[CParamDisplay::kTextSize];
        instStringConvert(0, text, name);
        EXPECT_EQ(std::string(text), c.shown) << c.length;
    }
}

TEST(VstEditorTexts, HeadroomAndVoiceTexts) {
    struct Case {
        float value;
        const char* headroom;
        const char* voices;
    };
    for (const Case& c : {Case{0.0f, "0dB", "1"}, Case{0.6f, "18dB", "38"}, Case{1.0f, "30dB", "64"},
                          Case{15.0f / 63.0f, "6dB", "16"}}) {
        char text[CParamDisplay::kTextSize];
        headroomStringConvert(c.value, text);
        EXPECT_STREQ(text, c.headroom) << c.value;
        polyphonyStringConvert(c.value, text);
        EXPECT_STREQ(text, c.voices) << c.value;
    }
}

}  // namespace
