/*
 * Builds the file text the plug-ins show after a load: the file's name, or "Missing: " and the
 * missing file's name. When no one could be asked, the same miss is also written to stderr. The
 * missing name is taken from three places in order. The first is DRDoc::fLastMissing, which is
 * read and then cleared on each report. The next is the record's unresolved reference. The last is
 * a file that was found but no longer answers FSpGetFInfo.
 */
#include "plugins/common/runtime/LoadedFileReport.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "model/DRDoc.h"
#include "platform/carbon/Files.h"

namespace {

std::string Text(ConstStr255Param text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// The name of the file that the load, or the settings before it, did not
// find; length 0 when nothing is missing.
void MissingName(const DorvuVSTProgram& program, Str63 missing) {
    std::memcpy(missing, DRDoc::fLastMissing, std::size_t(DRDoc::fLastMissing[0]) + 1);
    // Cleared here, so a later report does not show this miss again.
    DRDoc::fLastMissing[0] = 0;
    if (missing[0] != 0) return;
    if (program.HasMissingFile()) {
        program.ReferencedName(missing);
        return;
    }
    FInfo info;
    if (program.HasFile() && FSpGetFInfo(&program.fileSpec, &info) != noErr)  // gone since it was found
        std::memcpy(missing, program.fileSpec.name, std::size_t(program.fileSpec.name[0]) + 1);
}

void TellConsole(const char* pluginName, ConstStr255Param missing) {
    const std::string plugin(pluginName);
    const std::string line = plugin + ": the file \u201C" + Text(missing) +
                             "\u201D is missing. Put it back and choose Reload in the " + plugin +
                             " window, or choose another instrument or bank there with Select.\n";
    std::fputs(line.c_str(), stderr);
}

}  // namespace

void ReportLoadedFile(Str255 shown, const DorvuVSTProgram& program, bool userCouldBeAsked, const char* pluginName) {
    Str63 missing;
    MissingName(program, missing);
    if (missing[0] == 0) {
        std::memcpy(shown, program.fileSpec.name, std::size_t(program.fileSpec.name[0]) + 1);
        return;
    }
    static constexpr char kMissing[] = "Missing: ";
    constexpr std::size_t kMissingLength = sizeof kMissing - 1;
    // At most 9 + 63 = 72 bytes, which fits in a Str255.
    shown[0] = static_cast<unsigned char>(kMissingLength + missing[0]);
    std::memcpy(shown + 1, kMissing, kMissingLength);
    std::memcpy(shown + 1 + kMissingLength, missing + 1, missing[0]);
    if (!userCouldBeAsked) TellConsole(pluginName, missing);
}
