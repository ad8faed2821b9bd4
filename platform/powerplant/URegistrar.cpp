/*
 * Keeps two maps from class ID to creator function, one for panes and one for attachments. Each
 * map is a function-local static, so it is created on first use and registration works even from
 * other static initializers, whatever their order.
 */
#include "platform/powerplant/URegistrar.h"

#include <map>

namespace {
std::map<ClassIDT, PaneCreatorFunc>& Panes() {
    static std::map<ClassIDT, PaneCreatorFunc> table;
    return table;
}
std::map<ClassIDT, AttachmentCreatorFunc>& Attachments() {
    static std::map<ClassIDT, AttachmentCreatorFunc> table;
    return table;
}
}  // namespace

// Registering an ID again replaces its earlier creator.
void URegistrar::RegisterClass(ClassIDT classID, PaneCreatorFunc creator) { Panes()[classID] = creator; }
void URegistrar::RegisterAttachment(ClassIDT classID, AttachmentCreatorFunc creator) {
    Attachments()[classID] = creator;
}
// Removes the ID from both tables; an ID that was never registered is ignored.
void URegistrar::UnregisterClass(ClassIDT classID) {
    Panes().erase(classID);
    Attachments().erase(classID);
}
// Returns null for an unknown ID; the reanimator turns that into err_NilPointer.
PaneCreatorFunc URegistrar::FindPaneCreator(ClassIDT classID) {
    auto it = Panes().find(classID);
    return it == Panes().end() ? nullptr : it->second;
}
AttachmentCreatorFunc URegistrar::FindAttachmentCreator(ClassIDT classID) {
    auto it = Attachments().find(classID);
    return it == Attachments().end() ? nullptr : it->second;
}
