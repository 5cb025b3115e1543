#include "platform/PlatformMessageBox.h"

#include <gtest/gtest.h>

// Tests never touch a display or a sound device, and boxes never block.
int main(int argc, char** argv) {
    SetHeadless(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
