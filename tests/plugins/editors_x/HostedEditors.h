// The two plug-ins' editors as a host drives them, for the editors' X tests:
// the VST plug-in in the VST test host and the Audio Unit with its view in
// the Audio Unit test host, each loaded from its .so.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/carbon/MacTypes.h"
#include "platform/vst/VstAbi.h"
#include "tests/hosts/au/AuHost.h"
#include "tests/hosts/vst/VstHost.h"
#include "tests/plugins/PluginFixtures.h"

namespace hosted {

// An editor as the host sees it.
class Editor {
public:
    virtual ~Editor() = default;
    virtual const char* Name() const = 0;  // the plug-in's own name
    virtual int Width() = 0;               // the size the host is told
    virtual int Height() = 0;
    virtual bool Open(void* parent) = 0;
    virtual void Idle() = 0;   // what the host does while the editor is open
    virtual int Voices() = 0;  // the voice limit the plug-in holds
    virtual void Close() = 0;
    // Gives the plug-in a song's settings chunk, as a host reopening the song does.
    virtual void LoadSettings(const std::vector<UInt8>& chunk) = 0;
};

class VstEditor final : public Editor {
public:
    VstEditor();
    ~VstEditor() override;
    const char* Name() const override { return "Dorvu VST"; }
    // As hosts size their window from the editor's rectangle.
    int Width() override { return mRect.right - mRect.left; }
    int Height() override { return mRect.bottom - mRect.top; }
    bool Open(void* parent) override;
    void Idle() override;
    int Voices() override;
    void Close() override;
    void LoadSettings(const std::vector<UInt8>& chunk) override;

private:
    std::unique_ptr<testhost::VstPlugin> mPlugin;
    ERect mRect{};
};

class AuView final : public Editor {
public:
    AuView();
    ~AuView() override;
    const char* Name() const override { return "Dorvu AU"; }
    int Width() override { return 302; }
    int Height() override { return 237; }
    bool Open(void* parent) override;
    void Idle() override {}  // the view's own timer runs within the host's loop
    int Voices() override;
    void Close() override;
    void LoadSettings(const std::vector<UInt8>& chunk) override;

private:
    std::unique_ptr<testhost::AuComponentLibrary> mLibrary;
    const AudioComponentRegistration* mViewComponent = nullptr;
    std::unique_ptr<testhost::AuInstance> mUnit;
    ComponentInstance mView = nullptr;
};

// The plug-in fixtures, made through the model while the headless host takes
// its messages (the display stays for the plug-ins' own).
std::unique_ptr<plugtest::Fixtures> MakeFixtures();

// Runs the process's events and the editor's idle calls, as a host's loop
// does, until `done` answers true; false when it does not in time.
bool RunHostUntil(Editor& editor, const std::function<bool()>& done);

}  // namespace hosted
