/*
 * Keeps a process-wide table from resource ID to registered layouts, and pulls layout entries out
 * of the streams that stream constructors receive. Register replaces any entry with the same ID
 * and stores a pointer, so a layout must live as long as it stays registered.
 */
#include "platform/powerplant/Layout.h"

#include <map>

#include "platform/carbon/LException.h"

namespace {
std::map<ResIDT, const SLayout*>& Table() {
    // A function-local static, built on first use.
    static std::map<ResIDT, const SLayout*> table;
    return table;
}
}  // namespace

void ULayouts::Register(const SLayout& layout) { Table()[layout.resID] = &layout; }
void ULayouts::Unregister(ResIDT resID) { Table().erase(resID); }
const SLayout* ULayouts::Find(ResIDT resID) {
    auto it = Table().find(resID);
    return it == Table().end() ? nullptr : it->second;
}

const SLayoutPane& LLayoutStream::PaneOf(LStream* stream) {
    auto* layout = dynamic_cast<LLayoutStream*>(stream);
    // Throws err_NilPointer when the stream is not a layout stream or carries a window rather than
    // a pane.
    if (layout == nullptr || layout->mPane == nullptr) LException::Throw(err_NilPointer);
    return *layout->mPane;
}

const SLayout& LLayoutStream::WindowOf(LStream* stream) {
    auto* layout = dynamic_cast<LLayoutStream*>(stream);
    if (layout == nullptr || layout->mWindow == nullptr) LException::Throw(err_NilPointer);
    return *layout->mWindow;
}

const SLayoutPane& LLayoutStream::Blank() {
    // One default-built entry shared by every caller.
    static const SLayoutPane blank;
    return blank;
}
