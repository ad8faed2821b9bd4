// The view's images are the VST editor's drawings, under the names and
// numbers the view's layout uses.
#include "plugins/au/resources/ViewImages.h"

#include <array>

#include "plugins/vst/resources/EditorBitmaps.h"

namespace {

// Pairs an editor bitmap's id with the id and name the view's layout asks for. The three buttons
// keep their editor numbers.
struct Alias {
    ResID editorID;
    ResID viewID;
    const char* name;
};
constexpr Alias kAliases[] = {
    {201, 1000, "AUBackground.png"}, {137, 1001, "sliderThumb.png"}, {130, 1002, "stream01.png"},
    {136, 1003, "slider.png"},       {131, 131, "Select"},            {129, 129, "Clear"},
    {133, 133, "Reload"},
};
constexpr std::size_t kCount = sizeof kAliases / sizeof kAliases[0];

// For each alias, scans the editor's bitmaps for its id and copies that bitmap's type, data and
// size under the view's id and name. An alias with no match stays a value-initialized entry, and
// when several bitmaps share an id the last one is used.
std::array<BuiltInResource, kCount> MakeTable() {
    std::size_t count = 0;
    const BuiltInResource* bitmaps = EditorBitmaps(&count);
    std::array<BuiltInResource, kCount> table{};
    for (std::size_t i = 0; i < kCount; ++i)
        for (std::size_t j = 0; j < count; ++j)
            if (bitmaps[j].id == kAliases[i].editorID)
                table[i] = {bitmaps[j].type, kAliases[i].viewID, kAliases[i].name, bitmaps[j].data, bitmaps[j].size};
    return table;
}

}  // namespace

const BuiltInResource* ViewImages(std::size_t* count) {
    // Built once, on the first call. Every call returns the same array with a count of 7.
    static const std::array<BuiltInResource, kCount> table = MakeTable();
    *count = kCount;
    return table.data();
}
