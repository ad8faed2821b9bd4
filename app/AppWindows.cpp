/*
 * Keeps one maker per window kind in a fixed table; kinds at or past Count are ignored when
 * registering and answer null when looked up.
 */
#include "app/AppWindows.h"

#include <array>
#include <cstddef>

namespace {

std::array<AppWindowMaker, static_cast<std::size_t>(AppWindowKind::Count)> gMakers{};

}  // namespace

void RegisterAppWindow(AppWindowKind kind, AppWindowMaker maker) {
    if (kind < AppWindowKind::Count) gMakers[static_cast<std::size_t>(kind)] = maker;
}

AppWindowMaker GetAppWindowMaker(AppWindowKind kind) {
    return kind < AppWindowKind::Count ? gMakers[static_cast<std::size_t>(kind)] : nullptr;
}
