// The layouts of the application's editor windows and dialogs (keyboard
// 1002, envelope 1003, filter 1004, About 1005, tuning 1006, LFO 1007, MIDI
// input 1008, preferences 1010) and their pictures: knob icons, the black
// key, the About picture and the knob's drag cursor.
#pragma once

// Each registers once; calling again does nothing.
void RegisterEditorLayouts();
void RegisterEditorPictures();
