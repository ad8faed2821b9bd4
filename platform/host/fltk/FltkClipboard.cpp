// The system clipboard for text. (Private scrap types never leave the
// process: the framework keeps them.)
#include <FL/Fl.H>
#include <FL/Fl_Widget.H>

#include "platform/host/fltk/FltkHostImpl.h"

namespace fltkhost {
namespace {

// Receives what Fl::paste delivers. It lives for the whole process: an answer
// from another program may come after we stopped waiting for it.
class PasteReceiver final : public Fl_Widget {
public:
    PasteReceiver() : Fl_Widget(0, 0, 0, 0) {}
    int handle(int event) override {
        if (event != FL_PASTE) return 0;
        text.assign(Fl::event_text() ? Fl::event_text() : "", Fl::event_length());
        arrived = true;
        return 1;
    }
    void draw() override {}
    std::string text;
    bool arrived = false;
};

std::string& LastCopied() {
    static std::string text;
    return text;
}

}  // namespace

void FltkHost::PutClipboardText(const std::string& utf8) {
    LastCopied() = utf8;
    Fl::copy(utf8.data(), static_cast<int>(utf8.size()), 1);
}

bool FltkHost::GetClipboardText(std::string* utf8) {
    static PasteReceiver* receiver = new PasteReceiver;
    // X delivers the clipboard to one of our windows; without any, only what
    // this process copied is known.
    if (Fl::first_window() == nullptr) {
        *utf8 = LastCopied();
        return !utf8->empty();
    }
    receiver->arrived = false;
    Fl::paste(*receiver, 1);
    for (int i = 0; i < 40 && !receiver->arrived; ++i) Fl::wait(0.025);
    if (!receiver->arrived) return false;
    *utf8 = receiver->text;
    return !utf8->empty();
}

}  // namespace fltkhost
