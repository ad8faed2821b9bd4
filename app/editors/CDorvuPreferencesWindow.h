// The preferences dialog: polyphony, output sample rate (only the rates the
// chosen device supports are enabled), headroom, buffer size, middle C,
// streaming from disk and the output device. It fills its controls from the
// preferences when built and writes them back only when confirmed.
#pragma once

#include "foundation/windows/CStdWindow.h"
#include "platform/corefoundation/CFString.h"

struct AppContext;

class CDorvuPreferencesWindow : public CStdWindow {
public:
    static constexpr ClassIDT class_ID = FourCC("DRPf");
    static constexpr ResIDT kLayoutID = 1010;
    enum : PaneIDT {
        kPolyphony = 3,
        kSampleRate = 6,
        kHeadroom = 7,
        kMiddleC72 = 8,
        kMiddleC60 = 9,
        kStream = 10,
        kOutputDevice = 11,
        kBufferSize = 12,
    };
    enum : CommandT {
        cmd_Confirm = 1316,
        cmd_Cancel = 1317,
        msg_Nothing1315 = 1315,
        msg_Device = 1348,
        msg_RatesChanged = 1355,
    };

    // The sample-rate word of each rate item, item 1 first.
    static constexpr UInt32 kRateItems[9] = {0x2B110000, 0x2B7745D1, 0x56220000, 0x56EE8BA3, 0xAC440000,
                                             0xBB800000, 1,          2,          3};
    static constexpr UInt32 kBufferItems[7] = {64, 128, 256, 512, 1024, 2048, 4096};

    explicit CDorvuPreferencesWindow(LStream* stream);
    ~CDorvuPreferencesWindow() override;

    bool ObeyCommand(CommandT command, void* param) override;
    void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                           Str255 outName) override;

    void UpdateSampleRateMenu();
    void StoreControls();
    CFStringRef GetDeviceUID() const { return mDeviceUID; }

protected:
    void FinishCreateSelf() override;

private:
    AppContext& mContext;  // the settings it shows and sets
    void SetDeviceUID(CFStringRef uid);  // takes ownership
    CFStringRef mDeviceUID = nullptr;    // owned; null: the default output
};
