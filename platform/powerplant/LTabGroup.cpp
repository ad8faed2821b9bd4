/*
 * The tab group handles Tab key-downs itself. It collects the enabled, visible edit fields inside
 * it, finds the current target among them and switches the target to the next or previous one,
 * selecting all of its text. All other keys go on to LCommander.
 */
#include "platform/powerplant/LTabGroup.h"

#include <algorithm>
#include <vector>

#include "platform/powerplant/LEditField.h"

namespace {
// Depth first, in subpane order, so the tab order is the build order; edit fields are not searched
// inside.
void CollectFields(LView* view, std::vector<LEditField*>& fields) {
    for (LPane* sub : view->GetSubPanes()) {
        if (auto* field = dynamic_cast<LEditField*>(sub)) {
            if (field->IsEnabled() && field->IsVisible()) fields.push_back(field);
        } else if (auto* subView = dynamic_cast<LView*>(sub)) {
            CollectFields(subView, fields);
        }
    }
}
}  // namespace

LTabGroup::LTabGroup(LStream* stream) : LView(stream), LCommander(GetDefaultCommander()) {}

bool LTabGroup::HandleKeyPress(const EventRecord& event) {
    const auto c = static_cast<UInt8>(event.message & charCodeMask);
    if (c != char_Tab || event.what == keyUp || (event.modifiers & cmdKey)) return LCommander::HandleKeyPress(event);
    std::vector<LEditField*> fields;
    CollectFields(this, fields);
    // Tab is consumed even when there is no field to move to.
    if (fields.empty()) return true;
    const auto current = std::find(fields.begin(), fields.end(), dynamic_cast<LEditField*>(GetTarget()));
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(fields.size());
    std::ptrdiff_t at = current == fields.end() ? -1 : current - fields.begin();
    // With three fields and no field targeted, Tab goes to the first and shift-Tab to the last;
    // from the last, Tab wraps to the first.
    at = (event.modifiers & shiftKey) ? (at <= 0 ? count - 1 : at - 1) : (at + 1) % count;
    if (SwitchTarget(fields[static_cast<std::size_t>(at)])) fields[static_cast<std::size_t>(at)]->SelectAll();
    return true;
}
