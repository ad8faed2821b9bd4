// The fixture of every end-to-end scenario: the program's private JACK
// server, a private X server and a home folder of the scenario's own; the
// application is started (and started again) by the scenario itself. When a
// scenario fails, the screen is kept as a picture in the build's artifacts
// and the application's output is shown.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/support/Dorvu.h"
#include "tests/e2e/support/Places.h"
#include "tests/e2e/support/Screen.h"

namespace e2e {

class Scenario : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the application (again) with these files to open, and these
    // NAME=value entries over its environment.
    Dorvu& StartDorvu(const std::vector<std::string>& files = {}, const std::vector<std::string>& environment = {});
    // The application's first window: the untitled instrument.
    Shown UntitledInstrument();

    // Chooses a sample for a row of an instrument window through the Sample
    // cell and the file chooser.
    void ChooseSample(const Shown& table, int row, const fs::path& sample);
    // Types a value into a cell of an instrument window and leaves the cell.
    void TypeInCell(const Shown& table, int row, int column, const std::string& text);

    // Waits for one alert to come up among windows not in `before`, answers
    // it, and checks that no second one follows: the application opens the
    // Open chooser on the next key, which it would not do under another alert.
    void ExpectOneAlert(const Shown& window, const std::vector<Shown>& before);

    fs::path home;
    std::unique_ptr<Screen> screen;
    std::unique_ptr<Dorvu> dorvu;
};

}  // namespace e2e
