#include <gtest/gtest.h>

#include "tests/hosts/ExportedSymbols.h"

namespace {

// Plug-ins linked with dorvu_plugin_exports show their hosts their entry
// points and nothing else, not even the C++ library's template code.
TEST(PluginExports, ModulesExportTheirEntryPointsOnly) {
    EXPECT_EQ(testhost::ExportedSymbols(TINY_VST_PATH), (std::set<std::string>{"VSTPluginMain", "main"}));
    EXPECT_EQ(testhost::ExportedSymbols(TINY_AU_PATH), (std::set<std::string>{"AUComponentList", "TinyAUEntry"}));
    EXPECT_EQ(testhost::ExportedSymbols("/nonexistent.so"), std::nullopt);
}

}  // namespace
