#include "TestSupport.h"
#include "driver/DebugPort.h"

TEST(DebugPortDriverEntry, Placeholder) { SUCCEED(); }
