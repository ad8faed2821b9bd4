// A musician prints an instrument's table to a file (File > Print…, the
// print dialog's "Print To File", a file name) and finds the table in it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/support/Scenario.h"
#include "tests/e2e/support/Sound.h"

namespace e2e {
namespace {

// The print dialog and the file chooser after it are the toolkit's own. The
// toolkit's user preferences choose its own chooser (not the desktop's, which
// a machine may lack), whose name field starts with the working folder: the
// name is typed after it.
constexpr const char* kPrintDialog = "Print";
constexpr const char* kPrintFileChooser = "Select a .ps file";
constexpr const char* kToolkitPreferences =
    "; FLTK preferences file format 1.0\n; vendor: fltk.org\n; application: fltk\n\n[.]\n\n[./options]\n"
    "FNFCUsesGTK:0\n";

// The texts of a PostScript file as the toolkit writes them: each string an
// ASCII85 block ("<~...~>") of 16-bit big-endian characters.
std::string ShownTexts(const std::string& postscript) {
    std::string texts;
    for (std::size_t at = postscript.find("<~"); at != std::string::npos; at = postscript.find("<~", at)) {
        const std::size_t end = postscript.find("~>", at);
        if (end == std::string::npos) break;
        std::string bytes;
        unsigned long group = 0;
        int digits = 0;
        for (std::size_t i = at + 2; i < end; ++i) {
            const char c = postscript[i];
            if (c == 'z' && digits == 0) {
                bytes.append(4, '\0');
                continue;
            }
            if (c < '!' || c > 'u') continue;
            group = group * 85 + static_cast<unsigned long>(c - '!');
            if (++digits == 5) {
                for (int b = 3; b >= 0; --b) bytes += static_cast<char>((group >> (8 * b)) & 0xFF);
                group = 0;
                digits = 0;
            }
        }
        if (digits > 0) {  // a short last group: padded with 'u', and as many bytes as digits less one
            const int kept = digits - 1;
            while (digits++ < 5) group = group * 85 + 84;
            for (int b = 3; b >= 4 - kept; --b) bytes += static_cast<char>((group >> (8 * b)) & 0xFF);
        }
        for (std::size_t i = 1; i < bytes.size(); i += 2) texts += bytes[i - 1] == 0 ? bytes[i] : '?';
        texts += '\n';
        at = end + 2;
    }
    return texts;
}

TEST_F(Scenario, PrintAnInstrumentToAFile) {
    const fs::path sample = home / "low16.wav";
    ASSERT_TRUE(MakeSine(sample, 220, 44100, 16, {0.5}, 1.0));
    const fs::path printed = home / "printout.ps";
    fs::create_directories(home / ".fltk" / "fltk.org");
    std::ofstream(home / ".fltk" / "fltk.org" / "fltk.prefs") << kToolkitPreferences;

    StartDorvu();
    const Shown untitled = UntitledInstrument();
    ChooseSample(untitled, 0, sample);
    TypeInCell(untitled, 0, kRootColumn, "A3");

    dorvu->Key(untitled, "ctrl+p");
    const std::optional<Shown> dialog = screen->WaitForWindow(kPrintDialog);
    ASSERT_TRUE(dialog);
    screen->Focus(*dialog);
    screen->Keys({"Return"});  // Print, to the printer the dialog offers first: a file
    const std::optional<Shown> chooser = screen->WaitForWindow(kPrintFileChooser);
    ASSERT_TRUE(chooser);
    screen->Focus(*chooser);
    screen->Keys({"End"});
    screen->Type(printed.filename().string());
    screen->Keys({"Return"});

    // The file is whole once its trailer is written.
    std::string postscript;
    ASSERT_TRUE(WaitUntil([&] {
        std::ifstream in(printed, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        postscript = text.str();
        return postscript.find("%%EOF") != std::string::npos;
    })) << "no whole PostScript file at " << printed;
    EXPECT_EQ(postscript.rfind("%!PS", 0), 0u) << "not PostScript";
    EXPECT_NE(postscript.find("\n%%Pages: 1\n"), std::string::npos) << "the file does not say it has one page";
    const std::string texts = ShownTexts(postscript);
    EXPECT_NE(texts.find("low16.wav\n"), std::string::npos) << "the row's sample is not in the printout:\n" << texts;
    EXPECT_NE(texts.find("A3\n"), std::string::npos) << "the row's root key is not in the printout:\n" << texts;
    EXPECT_EQ(dorvu->QuitWithoutSaving(untitled), 0);
}

}  // namespace
}  // namespace e2e
