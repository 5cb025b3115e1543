#pragma once
#include <cstdint>

// The window-message numbers the engine's listeners speak. They keep the
// classic desktop numbering so that message ids, wParam and lParam mean the
// same in every layer; the platform layer turns its events into them.
namespace WindowMessage {
constexpr uint32_t kActivate = 0x0006;    // wParam low word: 0 inactive, 1 active, 2 click-active
constexpr uint32_t kActivateApp = 0x001C; // wParam 0: the program lost the focus
constexpr uint32_t kNcMouseMove = 0x00A0;
constexpr uint32_t kNcLButtonDown = 0x00A1;
constexpr uint32_t kNcLButtonUp = 0x00A2;
constexpr uint32_t kNcLButtonDblClk = 0x00A3;
constexpr uint32_t kNcRButtonDown = 0x00A4;
constexpr uint32_t kNcRButtonUp = 0x00A5;
constexpr uint32_t kNcRButtonDblClk = 0x00A6;
constexpr uint32_t kNcMButtonDown = 0x00A7;
constexpr uint32_t kNcMButtonUp = 0x00A8;
constexpr uint32_t kNcMButtonDblClk = 0x00A9;
constexpr uint32_t kNcActivate = 0x0086;
constexpr uint32_t kKeyDown = 0x0100;
constexpr uint32_t kKeyUp = 0x0101;
constexpr uint32_t kSysKeyDown = 0x0104;
constexpr uint32_t kSysKeyUp = 0x0105;
constexpr uint32_t kMouseMove = 0x0200;
constexpr uint32_t kLButtonDown = 0x0201;
constexpr uint32_t kLButtonUp = 0x0202;
constexpr uint32_t kLButtonDblClk = 0x0203;
constexpr uint32_t kRButtonDown = 0x0204;
constexpr uint32_t kRButtonUp = 0x0205;
constexpr uint32_t kRButtonDblClk = 0x0206;
constexpr uint32_t kMButtonDown = 0x0207;
constexpr uint32_t kMButtonUp = 0x0208;
constexpr uint32_t kMButtonDblClk = 0x0209;
constexpr uint32_t kMouseWheel = 0x020A;
constexpr uint32_t kExitMenuLoop = 0x0212;
constexpr uint32_t kApp = 0x8000;

// The engine's own messages to the main window.
constexpr uint32_t kConfigChanged = kApp + 1; // wParam setting number, lParam value
constexpr uint32_t kKeyPressed = kApp + 10;   // wParam virtual-key code
constexpr uint32_t kKeyRepeated = kApp + 11;
constexpr uint32_t kKeyReleased = kApp + 12;
} // namespace WindowMessage

// Virtual-key codes with a meaning of their own in the engine.
namespace VirtualKey {
constexpr int32_t kF10 = 121;
} // namespace VirtualKey
