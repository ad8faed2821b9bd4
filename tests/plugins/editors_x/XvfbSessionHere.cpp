// The private X server of this test program and its helpers, shared with the
// FLTK host's own tests.
#include "tests/platform/fltk/XvfbSession.cpp"  // NOLINT(bugprone-suspicious-include)
