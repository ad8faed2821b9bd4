// The application's settings: one record, kept in the application's
// context (AppContext.h) where its parts read it, and its file "Dorvu Preferences" in the user's
// Preferences folder, one named 'PRFN' resource per setting holding the
// field's bytes big-endian. The same file keeps the floating windows'
// positions ('WDAT' 128..133).
#pragma once

#include "platform/carbon/MacTypes.h"
#include "platform/corefoundation/CFString.h"

class LFile;

struct PrefsRecord {
    UInt32 polyphony;             // 1002 voices, 1..64
    UInt32 sampleRate;            // 1004 16.16 rate, or 1, 2, 3 for 88200, 96000, 192000 Hz
    UInt16 headroom;              // 1006 0..4
    UInt16 c4Midi;                // 1007 60 or 72
    UInt8 midiWait;               // 1008 record only between MIDI Start and Stop
    UInt8 saveOutput;             // 1013 record the output while playing
    UInt32 extraOMSInput;         // 1011 kept and stored only
    UInt32 extraFreeMIDIInput;    // 1012 kept and stored only
    UInt32 extraCoreMIDIInput;    // 1016 connect the chosen source besides the destination
    UInt8 keyboardChannel;        // 1014 1..16
    UInt32 OMSid;                 // 1001 kept and stored only
    UInt32 omsInput;              // 1009 kept and stored only
    UInt32 freeMIDIInput;         // 1010 kept and stored only
    CFStringRef outputDeviceUID;  // 1025 owned by the record; null: the default device.
                                  // Stored as its UTF-16 external representation.
    UInt32 coreMIDIInput;         // 1015 source unique ID; 0xFFFFFFFF none
    UInt32 coreMIDIUID;           // 1026 our destination's unique ID; 0 not yet known
    UInt8 ampWindowOpen;          // 1017
    UInt8 tuningWindowOpen;       // 1018
    UInt8 lfoWindowOpen;          // 1019
    UInt8 filterWindowOpen;       // 1020
    UInt8 keyboardWindowOpen;     // 1021
    UInt8 midiWindowOpen;         // 1022
    UInt8 economy;                // 1023 written, never read back
    UInt32 bufferSize;            // 1027 frames
    UInt8 velocity;               // 1028 keyboards and test scales
    UInt8 stream;                 // 1029 stream long samples from disk
    UInt8 output;                 // 1030 recorded pair 1..4, 0 all four
};

// Output sample-rate values of the preference.
enum : UInt32 {
    kRate11127 = 0x2B7745D1,
    kRate11025 = 0x2B110000,
    kRate22050 = 0x56220000,
    kRate22254 = 0x56EE8BA3,
    kRate44100 = 0xAC440000,
    kRate48000 = 0xBB800000,
    kRateCode88200 = 1,
    kRateCode96000 = 2,
    kRateCode192000 = 3,
};

// The preference's rate: codes 1, 2, 3 are 88200, 96000, 192000 Hz, any
// other value an unsigned 16.16 rate.
double SampleRateCodeToHz(UInt32 value);

constexpr UInt32 kNoCoreMIDISource = 0xFFFFFFFF;

class CDorvuPrefs {
public:
    CDorvuPrefs() = default;
    CDorvuPrefs(const CDorvuPrefs&) = delete;
    CDorvuPrefs& operator=(const CDorvuPrefs&) = delete;
    virtual ~CDorvuPrefs();

    // Opens (creating it when missing) "Dorvu Preferences" in the Preferences
    // folder and keeps it open; the current resource file is kept.
    void OpenPrefsFile();
    void ClosePrefsFile();
    // The open file (windows keep their positions in it), or null.
    LFile* GetFile() const { return mFile; }

    static ResType GetResType();
    static void SetDefaults(PrefsRecord* prefs);
    static void Validate(PrefsRecord* prefs);
    static void ReadPrefs(PrefsRecord* prefs, SInt16 refNum);
    // 0, or the first error (writing stops there).
    static SInt16 WritePrefs(PrefsRecord* prefs, SInt16 refNum);

    // Defaults, then what the file holds; true when the file was read.
    Boolean Load(PrefsRecord* prefs);
    // Writes every setting; false after "Error writing resource to preferences
    // file. Error = ", and false without a message when no file is open.
    Boolean Save(PrefsRecord* prefs);

private:
    SInt16 FileRefNum() const;

    LFile* mFile = nullptr;
};
