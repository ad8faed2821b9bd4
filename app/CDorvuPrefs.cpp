/*
 * Keeps the application's settings in a resource file, one resource of type 'PRFN' per field, with
 * every number stored big-endian at the width its record field has. The kFields table ties each
 * resource ID and name to a getter and setter built from a member pointer, and ReadPrefs and
 * WritePrefs both walk that table. The output device's unique ID is variable-length text and is
 * handled separately under 1025. Load lays down defaults before it reads, so a missing file or
 * resource leaves the default in place. Save writes through the file that OpenPrefsFile opened,
 * and both Load and Save return false when no file is open.
 */
#include "app/CDorvuPrefs.h"

#include <type_traits>
#include <utility>

#include "engine/SystemLimits.h"
#include "foundation/utilities/ResourceHelpers.h"
#include "foundation/utilities/NumericUtils.h"
#include "foundation/utilities/StringUtils.h"
#include "foundation/windows/CError.h"
#include "platform/carbon/Endian.h"
#include "platform/carbon/Files.h"
#include "platform/carbon/LException.h"
#include "platform/carbon/MacMemory.h"
#include "platform/carbon/Resources.h"
#include "platform/carbon/TextUtils.h"
#include "platform/powerplant/LFile.h"
#include "platform/powerplant/UDesktop.h"


namespace {

// One resource type for every setting; GetResType returns it, and the reads, writes and removal
// all use it.
constexpr ResType kPrefsResType = FourCC("PRFN");
// A variable-length text resource kept outside kFields, because its size is not a field width.
constexpr ResID kDeviceUIDID = 1025;
// Named so that ReadPrefs can recognise it and skip it.
constexpr ResID kEconomyID = 1023;
constexpr const char* kDeviceUIDKey = "CoreAudioOutput";

// One stored setting: its resource, its width in the file and in the record.
struct PrefField {
    ResID id;
    const char* key;
    // sizeof the record member, so 1, 2 or 4; the file resource and the local buffer both take
    // this many bytes.
    UInt8 width;
    // Widens the member to UInt32, so one StoreBE call serves every width.
    UInt32 (*get)(const PrefsRecord&);
    // Narrows through static_cast: a 2-byte field given 0x00010002 keeps only 0x0002.
    void (*set)(PrefsRecord&, UInt32);
};

// Member is a pointer to a PrefsRecord data member, and T is that member's type with the reference
// removed. For example, Field<&PrefsRecord::headroom> gets width 2 because headroom is a UInt16.
template <auto Member>
constexpr PrefField Field(ResID id, const char* key) {
    using T = std::remove_reference_t<decltype(std::declval<PrefsRecord&>().*Member)>;
    return {id, key, sizeof(T), [](const PrefsRecord& r) -> UInt32 { return r.*Member; },
            [](PrefsRecord& r, UInt32 v) { r.*Member = static_cast<T>(v); }};
}

// In the order they are written; reading takes the same order without 1023.
const PrefField kFields[] = {
    Field<&PrefsRecord::OMSid>(1001, "OMSid"),
    Field<&PrefsRecord::polyphony>(1002, "polyphony"),
    Field<&PrefsRecord::sampleRate>(1004, "sampleRate"),
    Field<&PrefsRecord::headroom>(1006, "headroom"),
    Field<&PrefsRecord::c4Midi>(1007, "c4Midi"),
    Field<&PrefsRecord::midiWait>(1008, "midiWait"),
    Field<&PrefsRecord::omsInput>(1009, "OMS Input"),
    Field<&PrefsRecord::freeMIDIInput>(1010, "FreeMIDI Input"),
    Field<&PrefsRecord::extraOMSInput>(1011, "Extra OMS Input"),
    Field<&PrefsRecord::extraFreeMIDIInput>(1012, "Extra FreeMIDI Input"),
    Field<&PrefsRecord::saveOutput>(1013, "Save Output"),
    Field<&PrefsRecord::keyboardChannel>(1014, "Keyboard Channel"),
    Field<&PrefsRecord::coreMIDIInput>(1015, "CoreMIDI Input"),
    Field<&PrefsRecord::coreMIDIUID>(1026, "CoreMIDI UID"),
    Field<&PrefsRecord::extraCoreMIDIInput>(1016, "Extra CoreMIDI Input"),
    Field<&PrefsRecord::ampWindowOpen>(1017, "Amp Window Open"),
    Field<&PrefsRecord::tuningWindowOpen>(1018, "Tuning Window Open"),
    Field<&PrefsRecord::lfoWindowOpen>(1019, "LFO Window Open"),
    Field<&PrefsRecord::filterWindowOpen>(1020, "Filter Window Open"),
    Field<&PrefsRecord::keyboardWindowOpen>(1021, "Keyboard Window Open"),
    Field<&PrefsRecord::midiWindowOpen>(1022, "MIDI Window Open"),
    Field<&PrefsRecord::economy>(kEconomyID, "Economy"),
    Field<&PrefsRecord::bufferSize>(1027, "BufferSize"),
    Field<&PrefsRecord::velocity>(1028, "Velocity"),
    Field<&PrefsRecord::stream>(1029, "Stream"),
    Field<&PrefsRecord::output>(1030, "Output"),
};

// Any width other than 4 or 2 is written as a single byte, which covers the UInt8 fields.
void StoreBE(UInt8* p, UInt32 value, UInt8 width) {
    switch (width) {
        case 4: endian::StoreBE32(p, value); break;
        case 2: endian::StoreBE16(p, static_cast<UInt16>(value)); break;
        default: p[0] = static_cast<UInt8>(value); break;
    }
}

// Mirrors StoreBE; a 1-byte field comes back zero-extended.
UInt32 LoadBE(const UInt8* p, UInt8 width) {
    switch (width) {
        case 4: return endian::LoadBE32(p);
        case 2: return endian::LoadBE16(p);
        default: return p[0];
    }
}

// CError takes a Pascal string, so the C text is converted into a Str255 first.
void ShowError(const char* text) {
    Str255 message;
    CToPascalStr(text, message);
    CError::DoError(message);
}

// The record takes over the caller's reference without retaining it, and the previous string is
// released once. Passing null clears the field, so the field must never hold an unowned or
// dangling reference.
void ReplaceDeviceUID(PrefsRecord* prefs, CFStringRef uid) {
    if (prefs->outputDeviceUID != nullptr) CFRelease(prefs->outputDeviceUID);
    prefs->outputDeviceUID = uid;
}

// Six 16.16 rates plus the three small codes that SampleRateCodeToHz maps to 88200, 96000 and
// 192000 Hz.
bool IsKnownSampleRate(UInt32 rate) {
    const UInt32 kKnown[] = {kRate11127, kRate11025,     kRate22050,     kRate22254,     kRate44100,
                             kRate48000, kRateCode88200, kRateCode96000, kRateCode192000};
    for (UInt32 known : kKnown)
        if (rate == known) return true;
    return false;
}

// Keeps the caller's current resource file across a block.
class SavedResFile {
public:
    // Captures the current resource file at construction; the destructor restores it on every
    // exit, including early returns and exceptions.
    SavedResFile() : mSaved(CurResFile()) {}
    ~SavedResFile() { UseResFile(mSaved); }
    SavedResFile(const SavedResFile&) = delete;
    SavedResFile& operator=(const SavedResFile&) = delete;

private:
    SInt16 mSaved;
};

// The output buffer sizes the preferences dialog offers.
bool IsOfferedBufferSize(UInt32 frames) {
    for (UInt32 offered : {64u, 128u, 256u, 512u, 1024u, 2048u, 4096u})
        if (frames == offered) return true;
    return false;
}

// Removes a stored device whose choice was cleared, so that it does not come back.
SInt16 RemoveDeviceUID(SInt16 refNum) {
    SavedResFile saved;
    UseResFile(refNum);
    // A bad refNum shows up here, before any resource lookup.
    if (ResError() != noErr) return ResError();
    Handle stale = Get1Resource(kPrefsResType, kDeviceUIDID);
    // Nothing is stored, so there is nothing to remove; this counts as success.
    if (stale == nullptr) return 0;
    RemoveResource(stale);
    if (const OSErr err = ResError(); err != noErr) return err;
    // After RemoveResource the handle no longer belongs to the resource map, so it is freed here.
    DisposeHandle(stale);
    // Writes the removal to disk; its ResError is the result.
    UpdateResFile(refNum);
    return ResError();
}

}  // namespace

// Any value other than the three codes is read as unsigned 16.16: kRate44100 = 0xAC440000 has
// upper half 0xAC44, which is 44100.0 Hz.
double SampleRateCodeToHz(UInt32 value) {
    switch (value) {
        case kRateCode88200: return 88200.0;
        case kRateCode96000: return 96000.0;
        case kRateCode192000: return 192000.0;
        default: return UnsignedFixedToDouble(value);
    }
}

CDorvuPrefs::~CDorvuPrefs() { ClosePrefsFile(); }

ResType CDorvuPrefs::GetResType() { return kPrefsResType; }

void CDorvuPrefs::OpenPrefsFile() {
    // Closes any file already open, so calling this twice does not leak the first LFile.
    ClosePrefsFile();
    // Opening a resource fork makes it the current resource file; this guard puts the caller's
    // file back.
    SavedResFile saved;
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    // kCreateFolder creates the Preferences folder if it is missing; any failure leaves mFile
    // null.
    if (FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &vRefNum, &dirID) != noErr) return;
    Str255 name;
    CToPascalStr("Dorvu Preferences", name);
    FSSpec spec;
    const OSErr err = FSMakeFSSpec(vRefNum, dirID, name, &spec);
    // fnfErr still fills spec, and the file is then created below.
    if (err != noErr && err != fnfErr) return;
    auto* file = new LFile(spec);
    try {
        if (err == fnfErr) file->CreateNewFile(FourCC("Drvu"), FourCC("pref"));
        try {
            // Read/write access, because Save writes through this same fork later.
            file->OpenResourceFork(fsRdWrPerm);
        } catch (const LException&) {
            // A file without a resource fork (its sidecar lost): give it an empty one.
            FSpCreateResFile(&spec, FourCC("Drvu"), FourCC("pref"), 0);
            file->OpenResourceFork(fsRdWrPerm);
        }
        // mFile is set only after the fork is open, so FileRefNum never sees a half-opened file.
        mFile = file;
    } catch (const LException&) {
        // Any throw leaves mFile null; Load then returns false after setting defaults.
        delete file;  // runs on defaults; Save then reports false
    }
}

void CDorvuPrefs::ClosePrefsFile() {
    delete mFile;  // closes its forks
    mFile = nullptr;
}

// -1 is the "no file" value that Load and Save test for.
SInt16 CDorvuPrefs::FileRefNum() const { return mFile != nullptr ? mFile->GetResourceForkRefNum() : -1; }

// outputDeviceUID must already hold null or an owned string, because ReplaceDeviceUID releases it.
void CDorvuPrefs::SetDefaults(PrefsRecord* prefs) {
    prefs->polyphony = 18;
    prefs->headroom = 1;
    prefs->OMSid = 8615;
    SInt32 soundAttributes = 0;
    // On failure this returns after showing the message, so the fields after this point are not
    // set.
    if (Gestalt(gestaltSoundAttr, &soundAttributes) != noErr) {
        ShowError("Error calling Gestalt");
        return;
    }
    // Bit 7 of the sound attributes chooses the default: 44100 when it is set, 22254 otherwise.
    prefs->sampleRate = (soundAttributes & (1 << 7)) != 0 ? kRate44100 : kRate22254;
    prefs->c4Midi = 60;
    prefs->midiWait = 0;
    prefs->saveOutput = 0;
    prefs->extraOMSInput = 0;
    prefs->extraFreeMIDIInput = 0;
    prefs->extraCoreMIDIInput = 0;
    prefs->keyboardChannel = 1;
    prefs->omsInput = 0;
    prefs->freeMIDIInput = 0;
    ReplaceDeviceUID(prefs, nullptr);
    prefs->coreMIDIInput = kNoCoreMIDISource;
    prefs->coreMIDIUID = 0;
    prefs->economy = 1;
    prefs->bufferSize = 256;
    prefs->velocity = 100;
    prefs->stream = 0;
    prefs->output = 1;
    prefs->midiWindowOpen = 0;
    prefs->keyboardWindowOpen = 1;
    // The floating editors open at the first start when the desktop has room for them.
    Rect desktop{};
    UDesktop::GetDesktopBounds(desktop);
    const int width = desktop.right - desktop.left;
    // A 1280-wide desktop opens all four editors. A 1024-wide desktop opens amp, LFO and filter
    // but not tuning, whose threshold is 1150.
    prefs->ampWindowOpen = prefs->lfoWindowOpen = prefs->filterWindowOpen = width > 1000 ? 1 : 0;
    prefs->tuningWindowOpen = width > 1150 ? 1 : 0;
}

// Checks polyphony against 0 first and kVoices second, so a zero becomes 1 and never reaches the
// upper check.
void CDorvuPrefs::Validate(PrefsRecord* prefs) {
    if (prefs->polyphony == 0) {
        ShowError("Invalid polyphony preference - setting to minimum");
        prefs->polyphony = 1;
    }
    if (prefs->polyphony > kVoices) {
        ShowError("Invalid polyphony preference - setting to maximum");
        prefs->polyphony = kVoices;
    }
    if (!IsKnownSampleRate(prefs->sampleRate)) {
        ShowError("Invalid sample rate preference - setting to default");
        prefs->sampleRate = kRate44100;
    }
    if (prefs->headroom > 4) {
        ShowError("Invalid headroom preference - setting to 12dB");
        // Any headroom above 4 becomes 2.
        prefs->headroom = 2;
    }
    if (prefs->c4Midi != 60 && prefs->c4Midi != 72) {
        ShowError("Invalid Middle C preference - setting to C4");
        prefs->c4Midi = 60;
    }
    // Values the output chain, the recording and the keyboards use as sizes and
    // MIDI bytes: one off their lists takes its default, as the preferences
    // dialog would store it.
    if (!IsOfferedBufferSize(prefs->bufferSize)) prefs->bufferSize = 256;
    if (prefs->velocity < 1 || prefs->velocity > 127) prefs->velocity = 100;
    if (prefs->keyboardChannel < 1 || prefs->keyboardChannel > kMidiChannels) prefs->keyboardChannel = 1;
    if (prefs->output > kOutputPairs) prefs->output = 1;
}

void CDorvuPrefs::ReadPrefs(PrefsRecord* prefs, SInt16 refNum) {
    for (const PrefField& field : kFields) {
        if (field.id == kEconomyID) continue;  // written only
        // Zeroed so that unused bytes never reach LoadBE.
        UInt8 bytes[4] = {};
        SInt32 sizeRead = 0;
        // A missing or unreadable resource is skipped, so the default from SetDefaults stays.
        if (ReadResourceFromFile(kPrefsResType, field.id, bytes, field.width, refNum, &sizeRead) != 0) continue;
        // A setting shorter than its field is damaged: the default stays.
        if (sizeRead == field.width) field.set(*prefs, LoadBE(bytes, field.width));
    }
    Ptr text = nullptr;
    // The pointer is sized to the resource, and GetPtrSize below supplies the byte count.
    if (ReadResourceToPtr(kPrefsResType, kDeviceUIDID, &text, refNum) == 0 && text != nullptr) {
        // The text's external representation in UTF-16; bytes that are not one leave the default.
        if (CFStringRef uid = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text), GetPtrSize(text),
                                                      kCFStringEncodingUnicode, true))
            ReplaceDeviceUID(prefs, uid);
        // The CFString has been built from these bytes, so the buffer is freed either way.
        DisposePtr(text);
    }
}

// Writes every kFields entry in table order, including economy, and then the device ID; it returns
// the first nonzero error.
SInt16 CDorvuPrefs::WritePrefs(PrefsRecord* prefs, SInt16 refNum) {
    for (const PrefField& field : kFields) {
        UInt8 bytes[4] = {};
        StoreBE(bytes, field.get(*prefs), field.width);
        Str255 name;
        CToPascalStr(field.key, name);
        // Stops at the first failure, so later settings stay as they were in the file.
        if (const SInt16 result = AddResourceToFile(kPrefsResType, field.id, name, bytes, field.width, refNum))
            return result;
    }
    // A cleared device removes resource 1025; otherwise the next ReadPrefs would bring back the
    // old device.
    if (prefs->outputDeviceUID == nullptr) return RemoveDeviceUID(refNum);
    // Loss byte 0 makes the conversion fail instead of substituting characters; that failure is
    // reported as 1.
    CFDataRef text = CFStringCreateExternalRepresentation(nullptr, prefs->outputDeviceUID, kCFStringEncodingUnicode, 0);
    if (text == nullptr) return 1;
    Str255 name;
    CToPascalStr(kDeviceUIDKey, name);
    const SInt16 result = AddResourceToFile(kPrefsResType, kDeviceUIDID, name, CFDataGetBytePtr(text),
                                            static_cast<SInt32>(CFDataGetLength(text)), refNum);
    // The bytes are released after AddResourceToFile, whatever it returns.
    CFRelease(text);
    return result;
}

// Runs no Validate; the caller does that after Load.
Boolean CDorvuPrefs::Load(PrefsRecord* prefs) {
    SetDefaults(prefs);
    const SInt16 refNum = FileRefNum();
    // Without a file the record keeps the defaults and false is returned.
    if (refNum == -1) return false;
    ReadPrefs(prefs, refNum);
    return true;
}

Boolean CDorvuPrefs::Save(PrefsRecord* prefs) {
    const SInt16 refNum = FileRefNum();
    if (refNum == -1) return false;
    // A nonzero WritePrefs result is shown with its number, and false is returned.
    if (const SInt16 err = WritePrefs(prefs, refNum); err != 0) {
        Str255 message;
        CToPascalStr("Error writing resource to preferences file. Error = ", message);
        CError::DoError(message, static_cast<SInt32>(err));
        return false;
    }
    return true;
}
