// dorvu-import: imports a SoundFont 2 file into a folder, as the
// application's import does, without windows, for benchmarks.
//
//   dorvu-import FILE.sf2 FOLDER
//
// A FILE that is no readable file (missing, a folder, a named pipe, a device,
// a socket, a link loop) or a FOLDER that is no folder it may write into is
// refused with exit status 1.
//
// Prints: import_seconds=<wall time of the import> bank=<path of the first
// bank written> (none when the file held one preset).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/windows/WindowLayouts.h"
#include "model/import/SoundFontImport.h"
#include "platform/carbon/Files.h"
#include "platform/powerplant/LCommander.h"
#include "platform/powerplant/LDocument.h"
#include "tools/support/CommandLineFiles.h"

namespace {

// Stands for the application: the imported documents' super commander.
class ToolCommander : public LCommander {
public:
    ToolCommander() : LCommander(nullptr) {}
    bool ObeyCommand(CommandT, void*) override { return true; }
};

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

// The banks the import wrote, the first one first ("<name> Bank" before
// "<name> Bank 1", ...): by name length, then name.
std::vector<std::string> BanksIn(const std::string& folder) {
    std::vector<std::string> banks;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("._", 0) == 0) continue;
        FSSpec spec;
        FInfo info{};
        if (FSSpecFromPath(entry.path().string(), &spec) == noErr && FSpGetFInfo(&spec, &info) == noErr &&
            info.fdType == FourCC("DRBN"))
            banks.push_back(entry.path().string());
    }
    std::sort(banks.begin(), banks.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return banks;
}

}  // namespace

int main(int argc, char** argv) {
    RaiseOpenFileLimit();
    if (argc != 3) {
        std::fprintf(stderr, "usage: dorvu-import FILE.sf2 FOLDER\n");
        return 2;
    }
    const std::string font = AbsolutePath(argv[1]), folder = AbsolutePath(argv[2]);
    if (const std::string why = tools::WhyNotAReadableFile(font); !why.empty()) {
        tools::SayRefused("dorvu-import", font, why);
        return 1;
    }
    if (const std::string why = tools::WhyNotAWritableFolder(folder); !why.empty()) {
        tools::SayRefused("dorvu-import", folder, why);
        return 1;
    }
    FSSpec fontSpec;
    const SInt32 dirID = DirIDForPath(folder);
    if (FSSpecFromPath(font, &fontSpec) != noErr || dirID == 0) {
        std::fprintf(stderr, "dorvu-import: cannot use %s or %s\n", font.c_str(), folder.c_str());
        return 1;
    }
    RegisterSharedWindows();  // the import's progress window
    ToolCommander app;

    const auto start = std::chrono::steady_clock::now();
    const SInt16 result = ImportSoundFontInto(&app, fontSpec, nullptr, dirID);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (LDocument* doc : std::vector<LDocument*>(LDocument::GetDocumentList())) delete doc;
    if (result != 0) {
        std::fprintf(stderr, "dorvu-import: the import stopped\n");
        return 1;
    }
    const std::vector<std::string> banks = BanksIn(folder);
    std::printf("import_seconds=%.3f bank=%s\n", seconds, banks.empty() ? "none" : banks.front().c_str());
    return 0;
}
