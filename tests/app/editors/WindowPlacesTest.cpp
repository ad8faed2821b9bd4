// Where windows open before the user moves them: at the first start on a
// laptop screen the editors, the keyboard and the first instrument window lie
// side by side; new documents open down a diagonal, never on top of another.
#include "model/DRBank.h"
#include "tests/app/editors/EditorFixture.h"

namespace {

bool Overlap(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

Rect Bounds(const LWindow& window) {
    Rect r;
    window.GetGlobalBounds(r);
    return r;
}

LWindow* WindowOf(LDocument* document) { return dynamic_cast<LSingleDoc&>(*document).GetWindow(); }

class WindowPlaces : public EditorsTest {};

TEST_F(WindowPlaces, AtTheFirstStartOnALaptopScreenNoWindowCoversAnother) {
    host.SetScreens({Rect{0, 0, 800, 1280}});
    Start();
    ASSERT_EQ(DocumentCount(), 1u);
    struct Shown {
        const char* name;
        LWindow* window;
    };
    const Shown shown[] = {{"instrument", WindowOf(LDocument::GetDocumentList()[0])},
                           {"envelope", app->GetEnvelopeWindow()},
                           {"tuning", app->GetTuningWindow()},
                           {"LFO", app->GetLFOWindow()},
                           {"filter", app->GetFilterWindow()},
                           {"keyboard", app->GetKeyboardWindow()}};
    for (const Shown& s : shown) {
        ASSERT_NE(s.window, nullptr) << s.name << " is not open at the first start";
        const Rect r = Bounds(*s.window);
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 1280 && r.bottom <= 800) << s.name << " leaves the screen";
    }
    for (const Shown& a : shown) {
        for (const Shown& b : shown) {
            if (&a < &b) {
                EXPECT_FALSE(Overlap(Bounds(*a.window), Bounds(*b.window))) << a.name << " and " << b.name;
            }
        }
    }
}

TEST_F(WindowPlaces, NewDocumentsOpenStaggered) {
    host.SetScreens({Rect{0, 0, 800, 1280}});
    Start();
    app->ObeyCommand(cmd::NewInstrument, nullptr);
    app->ObeyCommand(cmd::NewBank, nullptr);
    app->ObeyCommand(cmd::NewInstrument, nullptr);
    const auto& documents = LDocument::GetDocumentList();
    ASSERT_EQ(documents.size(), 4u);
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const Rect r = Bounds(*WindowOf(documents[i]));
        EXPECT_EQ(r.left, 3 + 24 * SInt16(i)) << i;
        EXPECT_EQ(r.top, 45 + 24 * SInt16(i)) << i;
    }
    // A place left free is taken again by the next new document.
    documents[1]->Close();
    PP::RunDeferredWork();
    app->ObeyCommand(cmd::NewBank, nullptr);
    const Rect r = Bounds(*WindowOf(LDocument::GetDocumentList().back()));
    EXPECT_EQ(r.left, 27);
    EXPECT_EQ(r.top, 69);
}

}  // namespace
