// Readable names for parameterised test cases: GoogleTest takes letters,
// digits and underscores only, so words become one CamelCase word.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace testnames {

// "note on velocity 0" -> "NoteOnVelocity0".
inline std::string CamelCase(std::string_view words) {
    std::string name;
    bool startOfWord = true;
    for (const char c : words) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            startOfWord = true;
            continue;
        }
        name += startOfWord ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        startOfWord = false;
    }
    return name;
}

// "Minus5" for -5, "12" for 12.
inline std::string SignedNumber(long long n) {
    return n < 0 ? "Minus" + std::to_string(-n) : std::to_string(n);
}

}  // namespace testnames
