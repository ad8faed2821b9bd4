/*
 * Drives the tiny music device through the same C calls a host makes and checks the result code
 * the framework returns for each bad scope, element, size, format or state. The calls cover
 * component selectors, property info, get and set, parameters, listeners, rendering and saved
 * state. Each TEST_F opens a fresh instance in the fixture's SetUp and disposes it in TearDown, so
 * no test sees another's parameters, formats or queued MIDI. The device turns a note-on into a
 * constant value on one bus, so an exact sample value at a given frame shows where an event landed
 * and whether the unit rendered at all.
 */
#include <cmath>
#include <cstring>

#include "TinyUnitFixture.h"
#include "platform/corefoundation/CoreFoundation.h"

namespace {

// The version must match both TinyMusicDevice::Version and the registration's version field.
// Selector 0x0200 is one the unit does not handle, so CanDo answers 0 and a direct call reports a
// bad selector. A null storage pointer is reported as a bad instance instead.
TEST_F(TinyUnitTest, AnswersVersionAndSelectors) {
    EXPECT_EQ(CallComponentVersion(unit), 0x00010203);
    EXPECT_EQ(CallComponentCanDo(unit, kMusicDeviceMIDIEventSelect), 1);
    EXPECT_EQ(CallComponentCanDo(unit, kAudioUnitRenderSelect), 1);
    EXPECT_EQ(CallComponentCanDo(unit, 0x0200), 0);
    ComponentParameters unknown = ausdk::MakeCall(SInt16{0x0200});
    EXPECT_EQ(unit->entry(&unknown, unit->storage), badComponentSelector);
    EXPECT_EQ(unit->entry(&unknown, nullptr), badComponentInstance);
}

// FailingMusicDevice throws std::bad_alloc from its constructor, and the open must turn that into
// memFullErr and clear the out pointer. The pointer starts non-null so that a value left behind
// would show.
TEST(AUComponentEntry, AFailingConstructionOpensNothing) {
    AudioComponentRegistration failing = kTinyComponent;
    failing.entry = FailingMusicDeviceEntry;
    AudioUnit unit = reinterpret_cast<AudioUnit>(1);
    EXPECT_EQ(AudioComponentInstanceNew(failing, &unit), memFullErr);
    EXPECT_EQ(unit, nullptr);
}

// The default output format is canonical, non-interleaved stereo at 44100; the interleaved,
// integer, 65-channel and zero-rate formats are each refused on bus 0.
TEST_F(TinyUnitTest, StreamFormatsAreCanonicalAndCheckedAndFixedWhileInitialised) {
    AudioStreamBasicDescription format{};
    UInt32 size = sizeof format;
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 1, &format, &size), noErr);
    EXPECT_EQ(format.mFormatFlags, kAudioFormatFlagsCanonicalNonInterleaved);
    EXPECT_EQ(format.mChannelsPerFrame, 2u);
    EXPECT_EQ(format.mSampleRate, 44100.0);

    AudioStreamBasicDescription interleaved = format;
    interleaved.mFormatFlags &= ~kAudioFormatFlagIsNonInterleaved;
    AudioStreamBasicDescription integer = format;
    integer.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    AudioStreamBasicDescription tooManyChannels = CanonicalStreamFormat(44100, 65);
    AudioStreamBasicDescription noRate = CanonicalStreamFormat(0, 2);
    for (const auto& bad : {interleaved, integer, tooManyChannels, noRate})
        EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &bad, sizeof bad),
                  kAudioUnitErr_FormatNotSupported);

    // A mono bus is accepted as a format but refused by the unit's Initialize.
    AudioStreamBasicDescription mono = CanonicalStreamFormat(48000, 1);
    // Mono on bus 1 passes the format check, but TinyMusicDevice::Initialize refuses it because it
    // demands two channels on every output; setting stereo again lets Initialize succeed.
    ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 1, &mono, sizeof mono), noErr);
    EXPECT_EQ(AudioUnitInitialize(unit), kAudioUnitErr_FormatNotSupported);
    AudioStreamBasicDescription stereo = CanonicalStreamFormat(48000, 2);
    ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 1, &stereo, sizeof stereo), noErr);
    ASSERT_EQ(AudioUnitInitialize(unit), noErr);

    // While the unit is initialised, neither the rate nor the format can change. After
    // Uninitialize, a rate set on the global scope is accepted and reads back from output bus 0.
    Float64 rate = 96000;
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, &rate, sizeof rate),
              kAudioUnitErr_Initialized);
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 1, &stereo, sizeof stereo),
              kAudioUnitErr_Initialized);
    EXPECT_EQ(AudioUnitUninitialize(unit), noErr);
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, &rate, sizeof rate), noErr);
    Float64 back = 0;
    size = sizeof back;
    AudioUnitGetProperty(unit, kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, &back, &size);
    EXPECT_EQ(back, 96000.0);  // the global scope's format is output bus 0's
}

// For each case, GetPropertyInfo must return the listed result, and where that is noErr it must
// also report the listed size and writability. A get with a null buffer must then report that same
// size.
TEST_F(TinyUnitTest, PropertyCallsCheckScopesElementsAndSizes) {
    struct Case {
        AudioUnitPropertyID id;
        AudioUnitScope scope;
        AudioUnitElement element;
        OSStatus infoResult;
        UInt32 size;
        Boolean writable;
    };
    // Sizes follow from the device: 4 for its single AUChannelInfo entry, 8 for two parameter IDs,
    // 20 for one ComponentDescription and 8 for the Float64 gain. The unit has no inputs and two
    // outputs, so output bus 2 and input bus 0 do not exist, and scope 7 is not a scope.
    const Case cases[] = {
        {kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 1, noErr, sizeof(AudioStreamBasicDescription), true},
        {kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 2, kAudioUnitErr_InvalidElement, 0, false},
        {kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, kAudioUnitErr_InvalidElement, 0, false},
        {kAudioUnitProperty_StreamFormat, 7, 0, kAudioUnitErr_InvalidScope, 0, false},
        {kAudioUnitProperty_ElementCount, kAudioUnitScope_Output, 0, noErr, 4, false},
        {kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, noErr, 8, false},
        {kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, noErr, 4, true},
        {kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Output, 0, kAudioUnitErr_InvalidScope, 0, false},
        {kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0, noErr, 4, false},
        {kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global, 0, noErr, 20, false},
        {kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, noErr, sizeof(void*), true},
        {TinyMusicDevice::kPropertyGain, kAudioUnitScope_Global, 0, noErr, 8, true},
        {9999, kAudioUnitScope_Global, 0, kAudioUnitErr_InvalidProperty, 0, false},
    };
    for (const Case& c : cases) {
        UInt32 size = 0;
        Boolean writable = false;
        EXPECT_EQ(AudioUnitGetPropertyInfo(unit, c.id, c.scope, c.element, &size, &writable), c.infoResult) << c.id;
        // A failing case has no size or writability to check, so the rest of the loop is skipped
        // for it.
        if (c.infoResult != noErr) continue;
        EXPECT_EQ(size, c.size) << c.id;
        EXPECT_EQ(writable, c.writable) << c.id;
        UInt32 asked = 0;
        EXPECT_EQ(AudioUnitGetProperty(unit, c.id, c.scope, c.element, nullptr, &asked), noErr);
        EXPECT_EQ(asked, c.size) << "a null buffer asks for the size";
    }

    // A get into too small a buffer and a set with too few bytes are refused.
    Float64 gain = 0.5;
    // Four bytes cannot hold the 8-byte Float64 gain, and a set of 7 bytes is one short; the
    // 8-byte set succeeds.
    UInt32 small = 4;
    EXPECT_EQ(AudioUnitGetProperty(unit, TinyMusicDevice::kPropertyGain, kAudioUnitScope_Global, 0, &gain, &small),
              kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(AudioUnitSetProperty(unit, TinyMusicDevice::kPropertyGain, kAudioUnitScope_Global, 0, &gain, 7),
              kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(AudioUnitSetProperty(unit, TinyMusicDevice::kPropertyGain, kAudioUnitScope_Global, 0, &gain, 8), noErr);
    // The element count is read-only, and zero frames per slice is not an accepted value.
    UInt32 count = 2;
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Output, 0, &count, 4),
              kAudioUnitErr_PropertyNotWritable);
    UInt32 frames = 0;
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames, 4),
              kAudioUnitErr_InvalidPropertyValue);

    // GetNumCustomUIComponents reports one view, so the list holds exactly one
    // ComponentDescription. GetUIComponentDescs fills it with the Carbon view type and the subtype
    // Tiny.
    ComponentDescription view{};
    UInt32 size = sizeof view;
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global, 0, &view, &size), noErr);
    EXPECT_EQ(view.componentType, FourCC("auvw"));
    EXPECT_EQ(view.componentSubType, FourCC("Tiny"));
}

// The device's SetProperty throws std::runtime_error for kPropertyThrows and raises fnfErr through
// LException for kPropertyFrameworkError. The entry point must catch both, giving the generic
// unhandled-exception code for the first and the carried code for the second. The output scope has
// only buses 0 and 1, so element 9 is refused.
TEST_F(TinyUnitTest, ExceptionsBecomeResultCodes) {
    Float64 value = 1;
    EXPECT_EQ(AudioUnitSetProperty(unit, TinyMusicDevice::kPropertyThrows, kAudioUnitScope_Global, 0, &value, 8),
              kAUBaseErr_UnhandledException);
    EXPECT_EQ(AudioUnitSetProperty(unit, TinyMusicDevice::kPropertyFrameworkError, kAudioUnitScope_Global, 0, &value, 8),
              fnfErr);
    AudioUnitParameterValue v = 0;
    EXPECT_EQ(AudioUnitGetParameter(unit, 0, kAudioUnitScope_Output, 9, &v), kAudioUnitErr_InvalidElement);
}

// A unit's own calls into the framework get results, not exceptions: a music
// device sets the rate on every scope and ignores the input scope's refusal.
TEST_F(TinyUnitTest, TheFrameworksOwnCallsReturnErrorsForUnknownScopesAndElements) {
    // These calls go to the AUBase object itself rather than through the entry point. The input
    // scope has no elements and scope 9 is unknown, so only the global-scope set succeeds.
    Float64 rate = 48000;
    ausdk::AUBase& base = Device();
    EXPECT_EQ(base.DispatchSetProperty(kAudioUnitProperty_SampleRate, kAudioUnitScope_Input, 0, &rate, sizeof rate),
              kAudioUnitErr_InvalidElement);
    EXPECT_EQ(base.DispatchSetProperty(kAudioUnitProperty_SampleRate, 9, 0, &rate, sizeof rate), kAudioUnitErr_InvalidScope);
    EXPECT_EQ(base.DispatchSetProperty(kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, &rate, sizeof rate), noErr);
    AudioUnitParameterValue value = 0;
    // The AUBase:: qualification reaches the base versions directly, skipping overrides such as
    // TinyMusicDevice::GetParameterList. On an unknown scope, GetParameterList must also zero the
    // count it was given.
    EXPECT_EQ(base.AUBase::GetParameter(0, 9, 0, value), kAudioUnitErr_InvalidScope);
    EXPECT_EQ(base.AUBase::SetParameter(0, kAudioUnitScope_Output, 5, 1.0f, 0), kAudioUnitErr_InvalidElement);
    UInt32 count = 1;
    EXPECT_EQ(base.AUBase::GetParameterList(9, nullptr, count), kAudioUnitErr_InvalidScope);
    EXPECT_EQ(count, 0u);
}

// GetParameterList names kLevel and then kFail. kLevel's info carries both a C name and a CFString
// name, and its flags are the readable, writable and has-CF-name flags that GetParameterInfo sets.
// ID 7 is above kFail, so the device passes it to the base, which refuses it.
TEST_F(TinyUnitTest, ParametersAndTheirInfo) {
    AudioUnitParameterID ids[2] = {};
    UInt32 size = sizeof ids;
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids, &size), noErr);
    EXPECT_EQ(ids[1], TinyMusicDevice::kFail);
    AudioUnitParameterInfo info{};
    size = sizeof info;
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, TinyMusicDevice::kLevel,
                                   &info, &size), noErr);
    EXPECT_STREQ(info.name, "Level");
    EXPECT_TRUE(CFEqual(info.cfNameString, CFSTR("Level")));
    EXPECT_EQ(info.flags, 0xC8000000u);
    EXPECT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 7, &info, &size),
              kAudioUnitErr_InvalidParameter);

    // A value that has been set reads back unchanged. The constructor sets only kLevel and kFail
    // in the global scope, so reading ID 42 fails.
    EXPECT_EQ(AudioUnitSetParameter(unit, TinyMusicDevice::kLevel, kAudioUnitScope_Global, 0, 0.25f, 0), noErr);
    AudioUnitParameterValue value = 0;
    EXPECT_EQ(AudioUnitGetParameter(unit, TinyMusicDevice::kLevel, kAudioUnitScope_Global, 0, &value), noErr);
    EXPECT_EQ(value, 0.25f);
    EXPECT_EQ(AudioUnitGetParameter(unit, 42, kAudioUnitScope_Global, 0, &value), kAudioUnitErr_InvalidParameter);
}

// Holds what the most recent listener call received. scope starts at 99 and unit at null, so a
// call that never happened stays visible.
struct ListenerLog {
    int calls = 0;
    AudioUnitPropertyID id = 0;
    AudioUnitScope scope = 99;
    AudioUnit unit = nullptr;
};

// Property listener callback whose refCon is the ListenerLog passed when it was added.
void Listen(void* refCon, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement) {
    auto* log = static_cast<ListenerLog*>(refCon);
    ++log->calls;
    log->id = id;
    log->scope = scope;
    log->unit = unit;
}

// Both listeners on the property are told of the change before SetProperty returns, with the
// property, scope and unit that changed. Removing one by its user data leaves the other
// registered, so only the other counts the second set.
TEST_F(TinyUnitTest, ListenersAreCalledBeforeTheSetReturns) {
    ListenerLog log, other;
    ASSERT_EQ(AudioUnitAddPropertyListener(unit, kAudioUnitProperty_MaximumFramesPerSlice, Listen, &log), noErr);
    ASSERT_EQ(AudioUnitAddPropertyListener(unit, kAudioUnitProperty_MaximumFramesPerSlice, Listen, &other), noErr);
    UInt32 frames = 256;
    ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames, 4), noErr);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.id, kAudioUnitProperty_MaximumFramesPerSlice);
    EXPECT_EQ(log.scope, kAudioUnitScope_Global);
    EXPECT_EQ(log.unit, unit);

    AudioUnitRemovePropertyListenerWithUserData(unit, kAudioUnitProperty_MaximumFramesPerSlice, Listen, &log);
    ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames, 4), noErr);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(other.calls, 2);
}

// Rendering is refused before Initialize, and then for more frames than the 512-frame maximum, for
// a buffer shorter than the frames asked, for a one-channel list on a stereo bus and for bus 2.
// None of these refused pulls may reach the device's Render, so renderCount stays 0 until the
// valid pull.
TEST_F(TinyUnitTest, RenderChecksStateFramesAndBuffers) {
    HostBus bus(512);
    EXPECT_EQ(Pull(0, 512, 0, bus.list()), kAudioUnitErr_Uninitialized);
    UInt32 most = 512;
    AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &most, 4);
    ASSERT_EQ(AudioUnitInitialize(unit), noErr);
    HostBus longer(513);
    EXPECT_EQ(Pull(0, 513, 0, longer.list()), kAudioUnitErr_TooManyFramesToProcess);
    HostBus shorter(100);
    EXPECT_EQ(Pull(0, 512, 0, shorter.list()), paramErr);
    // HostBus fills its samples with -1, so an unchanged first sample shows that the refused pull
    // wrote nothing.
    EXPECT_EQ(shorter.samples[0][0], -1.0f) << "nothing written into a refused buffer";
    HostBus mono(512, 1);
    EXPECT_EQ(Pull(0, 512, 0, mono.list()), paramErr);
    EXPECT_EQ(Pull(2, 512, 0, bus.list()), kAudioUnitErr_InvalidElement);
    EXPECT_EQ(Device().renderCount.load(), 0);
    EXPECT_EQ(Pull(0, 512, 0, bus.list()), noErr);
}

// Channel 0's note at frame 31 sets bus 0 to 127 / 127 x level 1 = 1.0 from frame 31 on. Channel
// 1's note at frame 600 lies beyond the 512-frame buffer, so Render carries it forward and bus 1
// stays silent here. Three pulls at sample time 0 lead to a single Render call.
TEST_F(TinyUnitTest, RendersOncePerTimeStampWhicheverBusesArePulled) {
    ASSERT_EQ(AudioUnitInitialize(unit), noErr);
    MusicDeviceMIDIEvent(unit, 0x90, 60, 127, 31);  // channel 0: bus 0 from frame 31
    MusicDeviceMIDIEvent(unit, 0x91, 60, 127, 600);  // channel 1: bus 1, in the next buffer
    HostBus bus0(512), bus1(512);
    ASSERT_EQ(Pull(0, 512, 0, bus0.list()), noErr);
    ASSERT_EQ(Pull(1, 512, 0, bus1.list()), noErr);
    ASSERT_EQ(Pull(0, 512, 0, bus0.list()), noErr);
    EXPECT_EQ(Device().renderCount.load(), 1);
    EXPECT_EQ(bus0.samples[0][30], 0.0f);
    EXPECT_EQ(bus0.samples[1][31], 1.0f);
    EXPECT_EQ(bus1.samples[0][511], 0.0f);

    // A host that passes no buffers gets the unit's own.
    HostBus borrowed(512);
    // With null data pointers the framework supplies its own buffers. Sample time 512 is a new
    // time stamp, so Render runs a second time and the carried note starts on frame 88.
    borrowed.list()->mBuffers[0].mData = nullptr;
    borrowed.list()->mBuffers[1].mData = nullptr;
    ASSERT_EQ(Pull(1, 512, 512, borrowed.list()), noErr);
    EXPECT_EQ(Device().renderCount.load(), 2);
    auto* right = static_cast<const float*>(borrowed.list()->mBuffers[1].mData);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right[87], 0.0f);
    EXPECT_EQ(right[88], 1.0f);  // 600 - 512
}

// The Fail parameter makes Render write 99 into bus 0's first sample and then throw. The host must
// get the unhandled-exception code and all-zero buffers on both channels, not the 99 and not the
// -1 fill.
TEST_F(TinyUnitTest, ARenderThatThrowsGivesSilence) {
    ASSERT_EQ(AudioUnitInitialize(unit), noErr);
    MusicDeviceMIDIEvent(unit, 0x90, 60, 127, 0);
    AudioUnitSetParameter(unit, TinyMusicDevice::kFail, kAudioUnitScope_Global, 0, 1.0f, 0);
    HostBus bus(64);
    EXPECT_EQ(Pull(0, 64, 0, bus.list()), kAUBaseErr_UnhandledException);
    EXPECT_EQ(bus.samples[0], std::vector<float>(64, 0.0f));
    EXPECT_EQ(bus.samples[1], std::vector<float>(64, 0.0f));
}

// Level 0.375 is saved as class info and checked for its type, its name and its four data bytes.
// The state is then written out as XML, parsed back and restored into a second instance, which
// must report 0.375. That value is exact in binary, so its float bits round-trip unchanged.
TEST_F(TinyUnitTest, StateCrossesAnXmlPropertyListIntoAnotherInstance) {
    AudioUnitSetParameter(unit, TinyMusicDevice::kLevel, kAudioUnitScope_Global, 0, 0.375f, 0);
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size), noErr);
    auto dict = static_cast<CFDictionaryRef>(state);
    SInt32 type = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(dict, CFSTR("type"))), kCFNumberSInt32Type, &type);
    EXPECT_EQ(static_cast<OSType>(type), FourCC("aumu"));
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(dict, CFSTR("name")), CFSTR("Tiny")));
    EXPECT_EQ(CFDataGetLength(ausdk::AUBase::ClassInfoData(state)), 4);

    // Each object is released once the next step has what it needs: state after the XML is made,
    // xml after it is parsed, reread after the set.
    CFDataRef xml = CFPropertyListCreateXMLData(nullptr, state);
    CFRelease(state);
    CFPropertyListRef reread = CFPropertyListCreateFromXMLData(nullptr, xml, kCFPropertyListImmutable, nullptr);
    CFRelease(xml);
    ASSERT_NE(reread, nullptr);

    AudioUnit second = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(kTinyComponent, &second), noErr);
    EXPECT_EQ(AudioUnitSetProperty(second, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &reread, sizeof reread), noErr);
    CFRelease(reread);
    AudioUnitParameterValue level = 0;
    AudioUnitGetParameter(second, TinyMusicDevice::kLevel, kAudioUnitScope_Global, 0, &level);
    EXPECT_EQ(level, 0.375f);

    // Not a dictionary, or one naming another kind of unit: refused, nothing changed.
    CFTypeRef notADictionary = CFSTR("state");
    // The base RestoreState refuses a string, and a dictionary naming another unit type, before
    // the device reads any data, so the second instance keeps 0.375.
    EXPECT_EQ(AudioUnitSetProperty(second, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &notADictionary,
                                   sizeof notADictionary), kAudioUnitErr_InvalidPropertyValue);
    CFMutableDictionaryRef foreign = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                               &kCFTypeDictionaryValueCallBacks);
    SInt32 otherType = static_cast<SInt32>(FourCC("aufx"));
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &otherType);
    CFDictionarySetValue(foreign, CFSTR("type"), n);
    CFRelease(n);
    EXPECT_EQ(AudioUnitSetProperty(second, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &foreign, sizeof foreign),
              kAudioUnitErr_InvalidPropertyValue);
    CFRelease(foreign);
    AudioUnitGetParameter(second, TinyMusicDevice::kLevel, kAudioUnitScope_Global, 0, &level);
    EXPECT_EQ(level, 0.375f);
    // second is not the fixture's unit, so TearDown does not dispose it and it is disposed here.
    AudioComponentInstanceDispose(second);
}

}  // namespace
