// The tiny test music device as a loadable component .so, for the host tests.
#include "platform/ausdk/ComponentEntryPoint.h"
#include "tests/platform/ausdk/TinyMusicDevice.h"

AUSDK_COMPONENT_ENTRY(TinyMusicDevice, TinyAUEntry)

AUSDK_EXPORT_COMPONENTS({{kAudioUnitType_MusicDevice, FourCC("Tiny"), FourCC("Test"), 0, 0}, "Test: Tiny", 0x00010203,
                         "TinyAUEntry", TinyAUEntry})
