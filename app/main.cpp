// Dorvu, the standalone application: prepare the toolbox, check the system,
// run the application object until the user quits.
#include <cstdio>
#include <string>
#include <vector>

#include "app/AudioOutput.h"
#include "app/DorvuApp.h"
#include "app/SystemCheck.h"
#include "platform/carbon/Files.h"
#include "platform/host/fltk/FltkHost.h"
#include "platform/powerplant/LGrowZone.h"
#include "platform/powerplant/UEnvironment.h"

int main(int argc, char** argv) {
    if (!fltkhost::InstallFltkHostIfDisplay()) {
        std::fputs("Dorvu needs an X display.\n", stderr);
        return 1;
    }
    RaiseOpenFileLimit();  // after the display's connection, which FLTK watches with select()
    UEnvironment::InitEnvironment();
    LGrowZone growZone(20000);
    if (!CheckSystem()) return 0;
    RegisterAudioOutputAndMIDI();
    try {
        DorvuApp app;
        app.SetLaunchDocuments(std::vector<std::string>(argv + 1, argv + argc));
        app.Run();
    } catch (...) {
        return 1;  // the failure has been reported where it happened
    }
    return 0;
}
