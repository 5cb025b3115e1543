#include "platform/PlatformMessageBox.h"
#include "platform/PlatformProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
void SetIfMissing(const char* name, const char* value) {
    if (!std::getenv(name)) SetEnvironmentValue(name, value);
}
} // namespace

// Tests never touch a display or a sound device, and boxes never block;
// programs the tests start inherit the same environment.
int main(int argc, char** argv) {
    SetIfMissing("QM_HEADLESS", "1");
    SetIfMissing("SDL_VIDEODRIVER", "dummy");
    SetIfMissing("SDL_AUDIODRIVER", "dummy");
    SetIfMissing("QM_TEST_BINARY_DIR", QM_TEST_BINARY_DIR_DEFAULT);
    SetIfMissing("QM_SOURCE_DIR", QM_SOURCE_DIR_DEFAULT);
    SetHeadless(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
