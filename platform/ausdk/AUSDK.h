// Everything of our Audio Unit framework in one include.
#pragma once

#include "AUBase.h"
#include "AUComponent.h"
#include "AUElements.h"
#include "AUTypes.h"
#include "ComponentEntryPoint.h"
#include "MusicDeviceBase.h"
