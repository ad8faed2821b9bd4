/*
 * The fixture of every end-to-end scenario. SetUp needs the JACK test server, requires the program
 * to be built, makes a fresh home folder under /tmp and starts Xvfb through Screen. The
 * application is started only by StartDorvu. TearDown, after a failure, saves the whole screen as
 * a PNG in the build's artifacts and prints the application's exit status and output. It then
 * destroys the application before the screen and removes the home folder. The helpers click and
 * type into instrument tables at places computed by Places.
 */
#include "tests/e2e/support/Scenario.h"

#include <stdlib.h>

#include <algorithm>
#include <iostream>

#include "tests/support/ChildProcesses.h"
#include "tests/platform/coreaudio/JackTestServer.h"

// One private JACK server for the scenario's program.
static testing::Environment* const gJack = testing::AddGlobalTestEnvironment(new JackTestServer);

namespace e2e {

void Scenario::SetUp() {
    REQUIRE_JACK();
    ASSERT_TRUE(fs::exists(Dorvu::Program())) << Dorvu::Program() << " is not built";
    // mkdtemp replaces the six X's in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/dorvu-e2e-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    home = made;
    screen = std::make_unique<Screen>();
    ASSERT_TRUE(screen->Up()) << "Xvfb did not start";
}

void Scenario::TearDown() {
    if (HasFailure() && screen && screen->Up()) {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        const fs::path artifacts = fs::path(DORVU_BINARY_DIR) / "artifacts";
        fs::create_directories(artifacts);
        const std::string name = std::string("e2e-") + info->test_suite_name() + "-" + info->name();
        const fs::path ppm = home / (name + ".ppm");
        // The capture covers the whole 1280x1024 screen Screen.cpp asks Xvfb for. The PPM goes
        // into home and is removed with it; only the PNG made by convert stays.
        if (screen->Capture(Box{0, 0, 1280, 1024}).SavePpm(ppm.string()))
            child::Run({"convert", ppm.string(), (artifacts / (name + ".png")).string()}, kDeadline);
        std::cerr << "The screen at the failure: " << (artifacts / (name + ".png")).string() << "\n";
    }
    if (HasFailure() && dorvu) {
        // WaitForEnd(0) only collects the status of a program already known to have ended.
        if (!dorvu->Running()) std::cerr << "The application ended with status " << dorvu->WaitForEnd(0) << ".\n";
        std::cerr << "The application's output:\n" << dorvu->Output() << "\n";
    }
    // The application object goes before the screen it was built with.
    dorvu.reset();
    screen.reset();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    if (!home.empty()) fs::remove_all(home, ec);
}

Dorvu& Scenario::StartDorvu(const std::vector<std::string>& files, const std::vector<std::string>& environment) {
    // The earlier Dorvu is destroyed before the new one is built.
    dorvu.reset();
    dorvu = std::make_unique<Dorvu>(*screen, home, files, environment);
    EXPECT_TRUE(dorvu->Started()) << Dorvu::Program() << " did not start";
    return *dorvu;
}

Shown Scenario::UntitledInstrument() {
    const std::optional<Shown> untitled = screen->WaitForWindow("untitled");
    // On timeout WaitForWindow has already added a failure; the Shown returned then has id 0.
    return untitled.value_or(Shown{});
}

void Scenario::ChooseSample(const Shown& table, int row, const fs::path& sample) {
    const Box cell = InstrumentCell(table, row, kSampleColumn);
    screen->ClickIn(table, cell.CenterX(), cell.CenterY());
    dorvu->OpenInChooser("Choose Sample", sample);
}

void Scenario::TypeInCell(const Shown& table, int row, int column, const std::string& text) {
    const Box cell = InstrumentCell(table, row, column);
    screen->ClickIn(table, cell.CenterX(), cell.CenterY());
    // The cell's text goes, the typed text comes, and Tab leaves the cell,
    // which checks the value and stores it.
    std::vector<std::string> keys{"End"};
    // End and eight BackSpaces clear at most eight characters; a longer old value would keep its
    // head.
    for (int i = 0; i < 8; ++i) keys.push_back("BackSpace");
    screen->Keys(keys);
    screen->Type(text);
    screen->Keys({"Tab"});
}

void Scenario::ExpectOneAlert(const Shown& window, const std::vector<Shown>& before) {
    const std::optional<Shown> alert = dorvu->WaitForAlert(before);
    ASSERT_TRUE(alert) << "no alert came up";
    dorvu->Dismiss(*alert);
    dorvu->Key(window, "ctrl+o");
    const std::optional<Shown> open = screen->WaitForWindow("Open");
    ASSERT_TRUE(open) << "a second alert, or the application ended";
    // Any window with the alert title, other than the dismissed one and not up before, is a second
    // alert.
    for (const Shown& w : screen->Windows())
        EXPECT_FALSE(w.name == Dorvu::kAlertTitle && w.id != alert->id &&
                     std::none_of(before.begin(), before.end(), [&](const Shown& b) { return b.id == w.id; }))
            << "another alert is up";
    screen->Focus(*open);
    screen->Keys({"Escape"});
    EXPECT_TRUE(screen->WaitForNoWindow("Open"));
}

}  // namespace e2e
