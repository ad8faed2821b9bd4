// What the dialog tests ask of the host's choosers and read from their answers.
#pragma once

#include <string>

#include "platform/carbon/Files.h"
#include "platform/powerplant/Host.h"

namespace dialogs {

// The name of a chosen file.
inline std::string NameOf(const FSSpec& spec) {
    return std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
}

// A save dialog for a bank, starting in `folder` with the name "untitled" offered.
inline PP::SaveFileRequest SaveBankRequest(const std::string& folder) {
    PP::SaveFileRequest request;
    request.title = "Save As";
    request.prompt = "Save the bank as:";
    request.defaultName = "untitled";
    request.startFolder = folder;
    return request;
}

}  // namespace dialogs
