#pragma once
#include <cstdint>
#include <string>

// What the main window looks like, filled by the application before the
// window is made. Texts are CP932.
struct CWindowParams {
    std::string title;
    std::string className;
    int32_t clientWidth = 640;     // wanted client size in window mode
    int32_t clientHeight = 480;
    int32_t offscreenWidth = 640;  // size of the off-screen frame
    int32_t offscreenHeight = 480;
    uint32_t style = 0x10CA0000;   // WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX
    uint16_t bigIconId = 0;        // resource ids; 0 = none
    uint16_t smallIconId = 0;
    uint16_t menuId = 0;
    bool arrowCursor = true;       // the standard arrow over the window, else no cursor
};
