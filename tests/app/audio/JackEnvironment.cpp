#include "tests/platform/coreaudio/JackTestServer.h"

// One private JACK server for this test program.
static testing::Environment* const gJack = testing::AddGlobalTestEnvironment(new JackTestServer);
