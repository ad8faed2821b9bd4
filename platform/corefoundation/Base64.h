// Base64 for the <data> elements of property lists (internal).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/carbon/MacTypes.h"

namespace cf {
// Lines of at most 76 characters, each preceded by `indent` and ended by a newline.
std::string EncodeBase64(const UInt8* bytes, std::size_t length, std::string_view indent);
// Skips white space; nothing for any other character outside the alphabet or
// for misplaced padding.
std::optional<std::vector<UInt8>> DecodeBase64(std::string_view text);
}  // namespace cf
