// The class registry: layouts name classes by four-character IDs; the registry
// maps each ID to a function that builds the object from its layout stream.
// Panes (views, controls, windows) and attachments (objects that a view owns
// and that act on its panes, such as radio groups) are registered apart.
#pragma once

#include "platform/powerplant/PP_Types.h"

class LStream;
class LPane;
class LAttachment;

using PaneCreatorFunc = LPane* (*)(LStream*);
using AttachmentCreatorFunc = LAttachment* (*)(LStream*);

namespace URegistrar {
void RegisterClass(ClassIDT classID, PaneCreatorFunc creator);
void RegisterAttachment(ClassIDT classID, AttachmentCreatorFunc creator);
void UnregisterClass(ClassIDT classID);
PaneCreatorFunc FindPaneCreator(ClassIDT classID);
AttachmentCreatorFunc FindAttachmentCreator(ClassIDT classID);

template <class T>
LPane* CreatePane(LStream* stream) {
    return new T(stream);
}
template <class T>
LAttachment* CreateAttachment(LStream* stream) {
    return new T(stream);
}
template <class T>
void RegisterPaneClass() {
    RegisterClass(T::class_ID, &CreatePane<T>);
}
template <class T>
void RegisterAttachmentClass() {
    RegisterAttachment(T::class_ID, &CreateAttachment<T>);
}
}  // namespace URegistrar

#define RegisterClass_(T) URegistrar::RegisterPaneClass<T>()
#define RegisterAttachment_(T) URegistrar::RegisterAttachmentClass<T>()

namespace PP {
// Registers every class of the framework under its class ID (idempotent).
void RegisterFrameworkClasses();
}  // namespace PP
