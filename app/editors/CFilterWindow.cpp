/*
 * Describes each filter knob by pane, record member and value range. It hands that table, together
 * with the window's two control messages and its changed and closed commands, to
 * TKnobEditorWindow; SetFilter and GetFilter go to its ShowRecord and ReadRecord.
 */
#include "app/editors/CFilterWindow.h"

namespace {

// Cutoff spans 0 to 48000, resonance 0 to 100, the three modulation amounts -250 to 250, and gain
// -100 to 100.
constexpr KnobField<FilterPacket> kFilterKnobs[] = {
    {CFilterWindow::kCutoff, &FilterPacket::cutoff, 0, 48000},
    {CFilterWindow::kResonance, &FilterPacket::resonance, 0, 100},
    {CFilterWindow::kKeyTracking, &FilterPacket::keyTracking, -250, 250},
    {CFilterWindow::kVelocity, &FilterPacket::velocity, -250, 250},
    {CFilterWindow::kBreath, &FilterPacket::breath, -250, 250},
    {CFilterWindow::kGain, &FilterPacket::gain, -100, 100},
};

}  // namespace

// At the desktop's right edge, in the lower row of editors.
CFilterWindow::CFilterWindow(LStream* stream)
    : TKnobEditorWindow(stream, kFilterKnobs, {msg_Control1, msg_Control2, cmd_Changed, cmd_Closed}, 0) {}
