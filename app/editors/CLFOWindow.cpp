#include "app/editors/CLFOWindow.h"

namespace {

constexpr KnobField<LFOPacket> kLFOKnobs[] = {
    {CLFOWindow::kRate, &LFOPacket::rate, 1, 100},
    {CLFOWindow::kPitchDepth, &LFOPacket::pitchDepth, -100, 100},
    {CLFOWindow::kFilterDepth, &LFOPacket::filterDepth, -100, 100},
    {CLFOWindow::kModWheelShare, &LFOPacket::modWheelShare, 0, 100},
    {CLFOWindow::kAmpDepth, &LFOPacket::ampDepth, -100, 100},
};

}  // namespace

// Just left of the filter editor's place, in the lower row of editors.
CLFOWindow::CLFOWindow(LStream* stream)
    : TKnobEditorWindow(stream, kLFOKnobs, {msg_Control1, msg_Control2, cmd_Changed, cmd_Closed}, 1) {}
