// Alerts and the one-string dialog of the FLTK host.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "platform/host/fltk/FltkDialogs.h"
#include "platform/host/fltk/FltkHostImpl.h"
#include "platform/host/fltk/FltkImages.h"

namespace fltkhost {
namespace {

// Layout in pixels shared by both dialogs. An alert's height is kMargin + text + kMargin +
// kButtonHeight + kMargin, so a one-line message (text raised to the 32-pixel icon) gives 15 + 32
// + 15 + 28 + 15 = 105.
constexpr int kMargin = 15, kIconSize = 32, kButtonHeight = 28, kButtonGap = 10, kTextSize = 13;

// A dialog window that answers Return/Enter with its default item and Escape
// with its cancel item (0: Escape does nothing).
class AnswerWindow final : public Fl_Double_Window {
public:
    AnswerWindow(int w, int h, const char* title, SInt16 defaultItem, SInt16 cancelItem)
        : Fl_Double_Window(w, h, title), mDefault(defaultItem), mCancel(cancelItem) {
        set_modal();
        // The window's close box goes through Escape, so with no cancel item closing it does
        // nothing and the dialog stays up.
        callback([](Fl_Widget* w, void*) { static_cast<AnswerWindow*>(w)->Escape(); });
    }

    int handle(int event) override {
        // The keys are checked before the base class hands the event on, so Return and Escape
        // answer the dialog whichever widget has the focus, an input field included. FL_SHORTCUT
        // covers keys that no widget took.
        if (event == FL_KEYBOARD || event == FL_SHORTCUT) {
            const int key = Fl::event_key();
            if (key == FL_Enter || key == FL_KP_Enter) {
                Answer(mDefault);
                return 1;
            }
            if (key == FL_Escape) {
                Escape();
                return 1;
            }
        }
        return Fl_Double_Window::handle(event);
    }

    void Answer(SInt16 item) {
        // Hiding ends the `while (window.shown())` loop in RunModal, so whoever ran the window
        // reads Result next.
        mAnswer = item;
        hide();
    }
    void Escape() {
        if (mCancel != 0) Answer(mCancel);
    }
    SInt16 Result() const { return mAnswer; }

private:
    // mAnswer stays 0 when the window is hidden without any answer.
    SInt16 mDefault, mCancel, mAnswer = 0;
};

// The user data of one button's callback. The records live in the caller's vector, which must
// outlive the modal run; the buttons themselves belong to the window.
struct ButtonAnswer {
    AnswerWindow* window;
    SInt16 item;
};

// Buttons from the right edge leftwards, the first of `buttons` rightmost.
void AddButtons(AnswerWindow& window, const std::vector<PP::AlertRequest::Button>& buttons, SInt16 defaultItem,
                int bottom, std::vector<std::unique_ptr<ButtonAnswer>>& answers) {
    fl_font(FL_HELVETICA, kTextSize);
    int right = window.w() - kMargin;
    for (const PP::AlertRequest::Button& button : buttons) {
        const std::string label = FltkLabel(button.title);
        // Buttons are at least 80 pixels wide, otherwise the title's width plus 24; a title 70
        // pixels wide gives 94.
        const int width = std::max(80, static_cast<int>(fl_width(button.title.c_str())) + 24);
        // Created with new while the window's group is still open, so the window owns and deletes
        // them. Only the default item gets the Return-button look.
        Fl_Button* b = button.item == defaultItem
                           ? new Fl_Return_Button(right - width, bottom - kButtonHeight, width, kButtonHeight)
                           : new Fl_Button(right - width, bottom - kButtonHeight, width, kButtonHeight);
        b->copy_label(label.c_str());
        b->labelsize(kTextSize);
        b->shortcut(0);  // Return is the window's, not the button's
        // The record is pushed first so that answers.back() is its stable heap address. Growing
        // the vector moves only the unique_ptrs, not the records.
        answers.push_back(std::make_unique<ButtonAnswer>(ButtonAnswer{&window, button.item}));
        b->callback([](Fl_Widget*, void* data) {
            auto* answer = static_cast<ButtonAnswer*>(data);
            answer->window->Answer(answer->item);
        }, answers.back().get());
        right -= width + kButtonGap;
    }
}

}  // namespace

// Doubles each '@' and '&', the characters FLTK labels treat as symbol and shortcut marks, so
// "A&B" becomes "A&&B" and shows as typed.
std::string FltkLabel(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '@' || c == '&') out += c;
        out += c;
    }
    return out;
}

// program_invocation_short_name is the GNU C library's name of the running program, without its
// folder.
std::string ApplicationName() { return program_invocation_short_name; }

void RunModal(Fl_Window& window, Fl_Input* field) {
    // Centred across the main screen, a third of the way down, as alerts sit.
    int sx, sy, sw, sh;
    Fl::screen_xywh(sx, sy, sw, sh, 0);
    window.position(sx + (sw - window.w()) / 2, sy + (sh - window.h()) / 3);
    window.set_modal();
    window.show();
    // Only now: focusing a field of a window not shown yet would show it
    // (FLTK does so without a window manager), before it is made modal.
    if (field != nullptr) {
        field->take_focus();
        // Puts the cursor at the end and the mark at 0, which selects the whole text.
        field->position(field->size(), 0);
    }
    FltkHost::FocusWhenShown(window);
    while (window.shown()) Fl::wait();
}

SInt16 FltkHost::Alert(const PP::AlertRequest& request) {
    constexpr int kWidth = 440;
    const int textX = kMargin * 2 + kIconSize, textW = kWidth - textX - kMargin;
    const std::string message = FltkLabel(request.message);
    fl_font(FL_HELVETICA, kTextSize);
    int measuredW = textW, measuredH = 0;
    // Wraps at textW and measures the wrapped height; the width is measured with the font set just
    // before.
    fl_measure(message.c_str(), measuredW, measuredH, 0);
    const int textH = std::max(kIconSize, measuredH);
    const int height = kMargin + textH + kMargin + kButtonHeight + kMargin;

    const std::string title = ApplicationName();
    AnswerWindow window(kWidth, height, title.c_str(), request.defaultItem, request.cancelItem);
    Fl_Box icon(kMargin, kMargin, kIconSize, kIconSize);
    icon.image(AlertIcon(request.kind));
    Fl_Box text(textX, kMargin, textW, textH);
    text.copy_label(message.c_str());
    text.labelsize(kTextSize);
    text.align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    std::vector<std::unique_ptr<ButtonAnswer>> answers;
    // The buttons' bottom edge sits one margin above the window's bottom.
    AddButtons(window, request.buttons, request.defaultItem, height - kMargin, answers);
    // Ends the window's group, so widgets made later are not added to this window.
    window.end();
    RunModal(window);
    // The item of the button, key or close that hid the window, or 0 when none answered.
    return window.Result();
}

bool FltkHost::AskOneString(const PP::OneStringRequest& request, std::string& ioText) {
    constexpr int kWidth = 400, kInputHeight = 26;
    const std::string prompt = FltkLabel(request.prompt);
    fl_font(FL_HELVETICA, kTextSize);
    int promptW = kWidth - 2 * kMargin, promptH = 0;
    fl_measure(prompt.c_str(), promptW, promptH, 0);
    const int inputY = kMargin + promptH + 8;
    const int height = inputY + kInputHeight + kMargin + kButtonHeight + kMargin;

    // Item 1 is OK and is the default for Return; item 2 is Cancel and also answers Escape and the
    // close box.
    AnswerWindow window(kWidth, height, request.title.c_str(), 1, 2);
    Fl_Box text(kMargin, kMargin, kWidth - 2 * kMargin, promptH);
    text.copy_label(prompt.c_str());
    text.labelsize(kTextSize);
    text.align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    Fl_Input input(kMargin, inputY, kWidth - 2 * kMargin, kInputHeight);
    input.value(ioText.c_str());
    // A maxChars of 0 or less is raised to 1.
    input.maximum_size(std::max<int>(1, request.maxChars));
    input.textsize(kTextSize);
    std::vector<std::unique_ptr<ButtonAnswer>> answers;
    AddButtons(window, {{1, "OK"}, {2, "Cancel"}}, 1, height - kMargin, answers);
    window.end();
    RunModal(window, &input);
    // Cancel or a close leaves ioText as it was given.
    if (window.Result() != 1) return false;
    ioText = input.value();
    return true;
}

}  // namespace fltkhost
