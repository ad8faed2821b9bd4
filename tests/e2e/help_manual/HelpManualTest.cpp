// Help > Dorvu Manual as a user chooses it: the desktop's opener is asked to
// open the manual that lies beside the application, given as its one
// argument (a path with a blank in it, passed whole: no shell splits it); an
// opener that cannot show it gives one alert.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/support/Scenario.h"

namespace e2e {
namespace {

// A stand-in for the desktop's opener, first on the application's PATH: it
// writes how many arguments it was given and each on a line, then ends with
// `status`.
std::vector<std::string> OpenerFirstOnPath(const fs::path& home, int status) {
    const fs::path bin = home / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$HOME/opened.part\"\n"
                                    << "mv \"$HOME/opened.part\" \"$HOME/opened.txt\"\nexit " << status << "\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    return {"PATH=" + bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")};
}

std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(Scenario, TheManualBesideTheApplicationOpensWithTheDesktopsOpener) {
    const fs::path manual = Dorvu::Program().parent_path() / "Dorvu Manual.pdf";
    ASSERT_TRUE(fs::is_regular_file(manual)) << "the build made no manual";
    std::ifstream pdf(manual, std::ios::binary);
    std::string start(5, '\0');
    pdf.read(start.data(), 5);
    EXPECT_EQ(start, "%PDF-");

    StartDorvu({}, OpenerFirstOnPath(home, 0));
    const Shown untitled = UntitledInstrument();
    const std::vector<Shown> before = screen->Windows();
    dorvu->Choose(untitled, "Help", "Dorvu Manual");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(home / "opened.txt"); })) << "the opener was not started";
    EXPECT_EQ(Lines(home / "opened.txt"), (std::vector<std::string>{"1", manual.string()}));
    EXPECT_EQ(screen->Windows().size(), before.size()) << "a window came up";
    EXPECT_EQ(dorvu->QuitWithoutSaving(untitled), 0);
}

TEST_F(Scenario, AnOpenerThatCannotShowTheManualGivesOneAlert) {
    StartDorvu({}, OpenerFirstOnPath(home, 3));  // xdg-open's "a required tool could not be found"
    const Shown untitled = UntitledInstrument();
    const std::vector<Shown> before = screen->Windows();
    dorvu->Choose(untitled, "Help", "Dorvu Manual");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(home / "opened.txt"); })) << "the opener was not started";
    ExpectOneAlert(untitled, before);
    EXPECT_EQ(dorvu->QuitWithoutSaving(untitled), 0);
}

}  // namespace
}  // namespace e2e
