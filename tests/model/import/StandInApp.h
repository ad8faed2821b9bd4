// Stands for the application in import tests: the super commander of the
// documents an import makes.
#pragma once

#include "platform/powerplant/LCommander.h"

class StandInApp : public LCommander {
public:
    StandInApp() : LCommander(nullptr) {}
    bool ObeyCommand(CommandT, void*) override { return true; }
};
