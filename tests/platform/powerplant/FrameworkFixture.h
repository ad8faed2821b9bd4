// The fixture of the framework tests: a headless host, the framework's
// classes registered, a top commander standing in for the application, and
// every window left over deleted at the end.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/headless/HeadlessHost.h"
#include "platform/powerplant/LCommander.h"
#include "platform/powerplant/LWindow.h"
#include "platform/powerplant/UDesktop.h"
#include "platform/powerplant/URegistrar.h"

// Records the commands and keys that reach the top of the chain.
class RecordingCommander : public LCommander {
public:
    std::vector<CommandT> commands;
    std::vector<EventRecord> keys;
    bool ObeyCommand(CommandT command, void*) override {
        commands.push_back(command);
        return true;
    }
    bool HandleKeyPress(const EventRecord& event) override {
        keys.push_back(event);
        return true;
    }
    void FindCommandStatus(CommandT, Boolean& enabled, Boolean&, UInt16&, Str255) override { enabled = true; }
};

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        PP::RegisterFrameworkClasses();
        LCommander::SetTopCommander(&top);
        LCommander::SwitchTarget(&top);
    }
    void TearDown() override {
        while (!UDesktop::Windows().empty()) delete UDesktop::Windows().front();
        FlushEvents(everyEvent, 0);
        LCommander::SwitchTarget(nullptr);
        LCommander::SetTopCommander(nullptr);
    }

    LWindow* NewWindow(const std::string& title, PP::WindowKind kind = PP::WindowKind::Document,
                       Rect bounds = Rect{100, 100, 300, 400}) {
        SWindowInfo info;
        info.kind = kind;
        info.title = title;
        info.bounds = bounds;
        return new LWindow(info, &top);
    }

    static SPaneInfo PaneAt(PaneIDT id, LView* super, SInt32 left, SInt32 top, SInt16 width, SInt16 height) {
        SPaneInfo info;
        info.paneID = id;
        info.left = left;
        info.top = top;
        info.width = width;
        info.height = height;
        info.superView = super;
        return info;
    }

    static SViewInfo ViewOf(SInt32 width, SInt32 height) {
        SViewInfo info;
        info.imageSize = SDimension32{width, height};
        return info;
    }

    PP::HeadlessHost host;
    RecordingCommander top;
};
