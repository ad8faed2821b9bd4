// Fixtures of the application's audio and MIDI tests: the application as it
// starts (its output and MIDI registered as the program registers them) on
// the headless host, its engine and settings, a scratch folder, and an
// instrument of one sine sample (441 Hz at its root key 60, so a
// period of 100 frames at 44100 Hz, and 50 frames an octave up).
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/AudioOutput.h"
#include "app/CDorvuPrefs.h"
#include "app/DorvuApp.h"
#include "app/OutputRecording.h"
#include "engine/CDRE.h"
#include "model/DRInst.h"
#include "platform/host/headless/HeadlessHost.h"
#include "tests/app/AppFixture.h"

namespace audiotest {

constexpr int kRate = 44100;

class AppAudioTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        RegisterAudioOutputAndMIDI();  // as the program does before its application
        Start();
        Engine().SetSampleRate(kRate);
        Engine().Unload();
        PrefsRecord& prefs = Prefs();
        prefs.sampleRate = kRate44100;
        prefs.headroom = 0;
        prefs.bufferSize = 256;
        if (prefs.outputDeviceUID != nullptr) CFRelease(prefs.outputDeviceUID);
        prefs.outputDeviceUID = nullptr;
        prefs.coreMIDIInput = kNoCoreMIDISource;
        prefs.coreMIDIUID = 0;
    }

    void TearDown() override {
        if (app) StopSoundOutput(Context());
        mInst.reset();
        AppFixture::TearDown();  // also removes the scratch folder
    }

    AppContext& Context() { return app->Context(); }

    std::string Path(const std::string& name) const { return (mFolder / name).string(); }

    static FSSpec SpecFor(const std::string& path) {
        FSSpec spec;
        FSSpecFromPath(path, &spec);
        return spec;
    }

    // The sine instrument, made once per test.
    DRInst* Instrument() {
        if (mInst) return mInst.get();
        const std::string sample = Path("sine.wav");
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(sample.c_str(), SFM_WRITE, &info);
        EXPECT_NE(f, nullptr);
        std::vector<double> frames(kRate);
        for (int i = 0; i < kRate; ++i) frames[i] = 0.5 * std::sin(2 * M_PI * 441.0 * i / kRate);
        sf_writef_double(f, frames.data(), kRate);
        sf_close(f);
        mInst = std::make_unique<DRInst>(&Engine());
        mInst->SetNumRows(1);
        mInst->SetSndFile(0, SpecFor(sample));
        mInst->SetResNum(0, kResNumWAVE);
        mInst->SetLoNote(0, 1);
        mInst->SetHiNote(0, 127);
        mInst->SetPitch(0, 60);
        mInst->SetPan(0, 64);
        mInst->SetLevel(0, 127);
        mInst->SetMinVel(0, 1);
        mInst->SetMaxVel(0, 127);
        mInst->SetGroup(0, 0);
        return mInst.get();
    }

    // Loads the instrument into the engine as the play command would, without an output.
    void LoadInstrument() {
        ASSERT_TRUE(Instrument()->LoadInst(0, 1, true, 0, false, false));
        Engine().ready = 1;
    }

    // Loads the instrument into a second engine that is driven directly, as
    // the reference for what the application's engine should play, with the
    // application engine's headroom and voice limit.
    void LoadReference(CDRE& reference) {
        Instrument()->SetEngine(&reference);
        reference.SetSampleRate(kRate);
        reference.headroom = Engine().headroom.load();
        reference.voiceLimit = Engine().voiceLimit.load();
        ASSERT_TRUE(Instrument()->LoadInst(0, 1, true, 0, false, false));
        Instrument()->SetEngine(&Engine());
        reference.ready = 1;
    }

    void Send(UInt8 status, UInt8 data1 = 0, UInt8 data2 = 0) {
        DorvuMIDIPacket p{status, data1, data2, 0, 0};
        Engine().ProcessPacket(&p);
    }

    bool SawAlert(const std::string& text) const {
        for (const auto& alert : host.Alerts()) {
            if (alert.message.find(text) != std::string::npos) return true;
        }
        return false;
    }

    std::unique_ptr<DRInst> mInst;
};

// Frames per period from the rising zero crossings of a window.
template <class T>
double Period(const std::vector<T>& v, std::size_t from, std::size_t to) {
    std::size_t first = 0, last = 0, crossings = 0;
    for (std::size_t i = from + 1; i < to && i < v.size(); ++i) {
        if (v[i - 1] < 0 && v[i] >= 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    return crossings > 1 ? double(last - first) / double(crossings - 1) : 0;
}

template <class T>
double Rms(const std::vector<T>& v, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to && i < v.size(); ++i) sum += double(v[i]) * double(v[i]);
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

}  // namespace audiotest
