/*
 * Shows an error message in a small modal window with one OK button and waits until the user
 * dismisses it. The window, the button and the text live in static members: BuildWindow creates
 * them, DrawContent reads them and DestroyWindow deletes them, so one message is shown at a time.
 * The DoError overloads join their texts or numbers into one string and pass it to ShowText.
 * ShowText builds the window, draws the text, runs TrackEvents until OK, Return or Enter, then
 * destroys the window; without a display, the text goes to the host's alert.
 */
#include "foundation/windows/CCustomError.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/utilities/StringUtils.h"
#include "platform/carbon/TextUtils.h"
#include "platform/powerplant/Events.h"
#include "platform/powerplant/Quickdraw.h"

// These stay null whenever no window is open, and DrawContent skips any part whose pointer is
// null.
CustomErrorDialog* CCustomError::fDialogPtr = nullptr;
CustomErrorButton* CCustomError::fControlHandle = nullptr;
CustomErrorText* CCustomError::fTEHandle = nullptr;
Rect CCustomError::fTextRect{};

namespace {

// The window is 300 by 200 pixels. The text and button rectangles are local to it, with the button
// below the text at its right.
constexpr Rect kWindowBounds{200, 100, 400, 400};  // top, left, bottom, right (global)
constexpr Rect kTextRect{5, 5, 152, 295};
constexpr Rect kButtonRect{158, 210, 190, 290};
constexpr SInt16 kBeepTicks = 60;
constexpr TextStyle kTextStyle{applFont, 12, normal};
constexpr TextStyle kButtonStyle{systemFont, 12, normal};

std::string Text(ConstStr255Param text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// Breaks text into lines that fit `width`, at blanks where possible; line
// breaks in the text start new lines.
std::vector<std::string> WrapLines(const std::string& text, SInt16 width) {
    PP::Host& host = PP::GetHost();
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    // The loop runs once more at i == size to push the last line, so empty text still gives one
    // empty line. A "\r\n" pair ends two lines.
    while (i <= text.size()) {
        if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
            lines.push_back(line);
            line.clear();
            ++i;
            continue;
        }
        std::size_t end = i;  // the next word and the blanks after it
        while (end < text.size() && text[end] != ' ' && text[end] != '\r' && text[end] != '\n') ++end;
        while (end < text.size() && text[end] == ' ') ++end;
        const std::string word = text.substr(i, end - i);
        // A word carries its trailing blanks into the width test. A word moves to a new line only
        // when the line already holds text, so a word wider than the box still gets a line of its
        // own.
        if (!line.empty() && host.TextWidth(line + word, kTextStyle) > width) {
            lines.push_back(line);
            line.clear();
        }
        line += word;
        i = end;
    }
    return lines;
}

bool InRect(Point pt, const Rect& r) { return PtInRect(pt, &r); }

// TrackControl for the OK button: follows the mouse until it is released and
// answers whether it was released inside the button.
bool TrackButton(CustomErrorDialog& dialog, CustomErrorButton& button) {
    auto setHilite = [&](bool on) {
        // Redraws only when the highlight changes, not on every pass of the loop.
        if (button.hilited == on) return;
        button.hilited = on;
        dialog.DrawNow();
    };
    setHilite(true);
    while (StillDown()) {
        // Events are processed while the button is down so the window can be redrawn during the
        // drag.
        PP::GetHost().ProcessEvents(1.0 / 60);
        setHilite(InRect(dialog.GlobalToLocal(GetGlobalMouse()), button.frame));
    }
    EventRecord up;
    // The mouse-up's own position decides when one is queued; otherwise the current mouse position
    // is used.
    const Point released = GetNextEvent(mUpMask, &up) ? up.where : GetGlobalMouse();
    setHilite(false);
    return InRect(dialog.GlobalToLocal(released), button.frame);
}

}  // namespace

// --- The window ---

CustomErrorDialog::CustomErrorDialog(const Rect& globalBounds) {
    PP::WindowSpec spec;
    spec.kind = PP::WindowKind::Modal;
    spec.bounds = globalBounds;
    spec.title = "";
    spec.hasCloseBox = false;
    mWindow = PP::GetHost().NewWindow(*this, spec);
}

Point CustomErrorDialog::GlobalToLocal(Point global) const {
    const Rect bounds = mWindow->GetBounds();
    return Point{static_cast<SInt16>(global.v - bounds.top), static_cast<SInt16>(global.h - bounds.left)};
}

void CustomErrorDialog::DrawNow() {
    const Rect bounds = mWindow->GetBounds();
    // The whole content is invalidated and drawn at once, so a change of highlight shows during
    // tracking without waiting for an event loop.
    mWindow->Invalidate(Rect{0, 0, static_cast<SInt16>(bounds.bottom - bounds.top),
                             static_cast<SInt16>(bounds.right - bounds.left)});
    mWindow->UpdateNow();
}

void CustomErrorDialog::DrawContent(PP::PortDevice& device, const QDRegion& area) {
    device.SetClip(area);
    DrawState state;
    const Rect bounds = mWindow->GetBounds();
    device.Shape(PP::ShapeKind::Rect, PP::ShapeVerb::Erase,
                 Rect{0, 0, static_cast<SInt16>(bounds.bottom - bounds.top),
                      static_cast<SInt16>(bounds.right - bounds.left)},
                 {}, state);

    if (const CustomErrorText* te = CCustomError::fTEHandle) {
        // Text is clipped to its box intersected with the update area, so wrapped lines cannot
        // spill onto the button.
        QDRegion textClip(te->viewRect);
        textClip.Intersect(area);
        device.SetClip(textClip);
        state.text = kTextStyle;
        const FontInfo info = PP::GetHost().GetFontInfo(kTextStyle);
        const SInt16 lineHeight = static_cast<SInt16>(info.ascent + info.descent + info.leading);
        const SInt16 width = static_cast<SInt16>(te->viewRect.right - te->viewRect.left);
        SInt16 baseline = static_cast<SInt16>(te->viewRect.top + info.ascent);
        for (const std::string& line : WrapLines(te->text, width)) {
            if (baseline - info.ascent >= te->viewRect.bottom) break;
            device.Text(Point{baseline, te->viewRect.left}, line, state);
            baseline = static_cast<SInt16>(baseline + lineHeight);
        }
        device.SetClip(area);
    }

    if (const CustomErrorButton* button = CCustomError::fControlHandle) {
        state.text = kButtonStyle;
        device.Shape(PP::ShapeKind::RoundRect, PP::ShapeVerb::Frame, button->frame, Point{8, 8}, state);
        const SInt16 titleWidth = PP::GetHost().TextWidth(button->title, kButtonStyle);
        const FontInfo info = PP::GetHost().GetFontInfo(kButtonStyle);
        // The title is centered: h splits the leftover width, and v places the baseline so ascent
        // and descent balance. Example: a 158..190 frame with ascent 9 and descent 3 gives
        // baseline (158 + 190 + 9 - 3) / 2 = 177.
        const SInt16 h = static_cast<SInt16>((button->frame.left + button->frame.right - titleWidth) / 2);
        const SInt16 v = static_cast<SInt16>((button->frame.top + button->frame.bottom + info.ascent -
                                              info.descent) / 2);
        device.Text(Point{v, h}, button->title, state);
        if (button->hilited) {
            Rect inner = button->frame;
            InsetRect(&inner, 1, 1);
            // The pressed look is an inversion inset by one pixel, so the frame line itself stays.
            device.Shape(PP::ShapeKind::RoundRect, PP::ShapeVerb::Invert, inner, Point{8, 8}, state);
        }
        // The default-button outline: 3 pixels outside, 10 by 10 corners, a 2 by 2 pen.
        Rect outline = button->frame;
        InsetRect(&outline, -3, -3);
        state.penSize = Point{2, 2};
        device.Shape(PP::ShapeKind::RoundRect, PP::ShapeVerb::Frame, outline, Point{10, 10}, state);
    }
}

// --- The operations ---

void CCustomError::DoError(ConstStr255Param text) { ShowText(Text(text)); }

void CCustomError::ShowText(const std::string& text) {
    // Without a display (a plug-in in a host without one) nothing could ever
    // close the window: the message goes to the host's own report instead.
    if (!PP::GetHost().HasDisplay()) {
        PP::AlertRequest request;
        request.kind = PP::AlertKind::Stop;
        request.message = text;
        request.buttons = {{1, "OK"}};
        PP::GetHost().Alert(request);
        return;
    }
    StPortSaver savedPort;
    if (!BuildWindow()) return;
    fTEHandle->text = text;
    // Drawn before tracking so the message is on screen while TrackEvents waits.
    fDialogPtr->Window().Invalidate(fTextRect);
    fDialogPtr->Window().UpdateNow();
    TrackEvents();
    DestroyWindow();
}

std::string CCustomError::JoinedText(const std::vector<std::string>& parts) {
    // Joining through a Str255 caps each part, and the whole, at 255 bytes. A blank goes between
    // parts, even around an empty one. Example: {"Disk", "full"} gives "Disk full".
    Str255 joined = {0};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Str255 part;
        part[0] = static_cast<unsigned char>(std::min<std::size_t>(parts[i].size(), 255));
        std::memcpy(part + 1, parts[i].data(), part[0]);
        if (i > 0) StringJoin(joined, " "_p);
        StringJoin(joined, part);
    }
    return std::string(reinterpret_cast<const char*>(joined + 1), joined[0]);
}

void CCustomError::DoError(ConstStr255Param text, ConstStr255Param text2) {
    ShowText(JoinedText({Text(text), Text(text2)}));
}

void CCustomError::DoError(ConstStr255Param text, ConstStr255Param text2, ConstStr255Param text3) {
    ShowText(JoinedText({Text(text), Text(text2), Text(text3)}));
}

void CCustomError::DoError(ConstStr255Param text, ConstStr255Param text2, ConstStr255Param text3,
                           ConstStr255Param text4) {
    ShowText(JoinedText({Text(text), Text(text2), Text(text3), Text(text4)}));
}

void CCustomError::DoError(ConstStr255Param text, SInt32 number) {
    Str255 numberText;
    NumToString(number, numberText);
    DoError(text, numberText);
}

void CCustomError::DoError(ConstStr255Param text, SInt32 number, SInt32 number2) {
    Str255 numberText, numberText2;
    NumToString(number, numberText);
    NumToString(number2, numberText2);
    DoError(text, numberText, numberText2);
}

Boolean CCustomError::BuildWindow() {
    // Any exception while building beeps and deletes whatever was already made.
    try {
        fDialogPtr = new CustomErrorDialog(kWindowBounds);
        // The window is shown before the button and text exist; until then DrawContent draws only
        // the empty window.
        fDialogPtr->Window().Show();
        fControlHandle = new CustomErrorButton{kButtonRect, "OK", 0, 0, 1, false};
        fTextRect = kTextRect;
        fTEHandle = new CustomErrorText{fTextRect, {}};
    } catch (...) {
        SysBeep(kBeepTicks);
        DestroyWindow();
        return false;
    }
    return true;
}

void CCustomError::TrackEvents() {
    // The click that led to the error must not close the window.
    while (Button()) PP::GetHost().ProcessEvents(1.0 / 60);
    // Anything queued before the window was ready, keys included, is discarded.
    FlushEvents(everyEvent, 0);

    for (;;) {
        EventRecord event;
        // Mouse-ups are taken too and dropped, so that one left from a click
        // outside the button cannot end a later tracking of the button.
        if (!WaitNextEvent(mDownMask | mUpMask | keyDownMask, &event, 1)) continue;
        if (event.what == mouseDown) {
            const Point local = fDialogPtr->GlobalToLocal(event.where);
            const Rect bounds = fDialogPtr->Window().GetBounds();
            const Rect content{0, 0, static_cast<SInt16>(bounds.bottom - bounds.top),
                               static_cast<SInt16>(bounds.right - bounds.left)};
            // A click in another window or outside the content only beeps.
            if (event.window != fDialogPtr || !InRect(local, content)) {
                SysBeep(kBeepTicks);
            } else if (!InRect(local, fControlHandle->frame)) {
                SysBeep(kBeepTicks);  // no control there
            } else if (TrackButton(*fDialogPtr, *fControlHandle)) {
                // Only a release inside the button closes the window; a release outside goes back
                // to waiting.
                return;
            }
        } else if (event.what == keyDown) {
            const UInt8 ch = static_cast<UInt8>(event.message & charCodeMask);
            // Return and Enter act as the OK button; every other key, Escape included, beeps.
            if (ch == char_Return || ch == char_Enter) return;
            SysBeep(kBeepTicks);
        }
    }
}

void CCustomError::DestroyWindow() {
    // Each pointer is reset to null so that DrawContent and a later BuildWindow see no window.
    // Deleting null does nothing, so a partly built window is torn down the same way.
    delete fTEHandle;
    fTEHandle = nullptr;
    delete fControlHandle;  // the button before its window
    fControlHandle = nullptr;
    delete fDialogPtr;
    fDialogPtr = nullptr;
}
