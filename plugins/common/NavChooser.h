// The plug-ins' file chooser: one file of the given types, with a prompt, on
// the framework's file chooser (the built-in host without a display answers
// "cancelled" at once instead of blocking).
#pragma once

#include <vector>

#include "platform/carbon/Files.h"
#include "platform/carbon/MacTypes.h"
#include "platform/powerplant/UNavServicesDialogs.h"

// What the chooser answered: the chosen files, in order.
struct NavReplyRecord {
    Boolean validRecord = false;
    std::vector<FSSpec> selection;
};

// The reply holds no file (the platform's "descriptor not found").
constexpr OSErr kNavReplyHasNoFile = -1701;

// Runs the chooser; 0 when it ran (the reply says whether a file was chosen).
// Our host's chooser takes one file; allowMultiple is accepted for the callers.
OSErr NavGetReply(NavReplyRecord* reply, unsigned char allowMultiple, unsigned char* prompt, const LFileTypeList& types);
// The reply's first file into `out`; kNavReplyHasNoFile (out unchanged) when there is none.
OSErr NavGetFSSpecFromReply(NavReplyRecord* reply, FSSpec* out);
// One file: 0 only when `out` holds the chosen file; otherwise `out` is unchanged.
OSErr NavGetFSSpec(FSSpec* out, unsigned char* prompt, const LFileTypeList& types);

// The plug-ins' chooser for an instrument or bank file.
OSErr ChooseInstrumentOrBank(FSSpec* out);
