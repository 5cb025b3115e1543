#pragma once
#include "platform/WindowMessages.h"

// Window messages the engine handles beyond the window layer's own, with
// the classic numbers, and the engine's private messages.
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_POWER = 0x0048;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SIZING = 0x0214;
constexpr UINT WM_POWERBROADCAST = 0x0218;
constexpr UINT WM_IME_NOTIFY = 0x0282;

constexpr UINT SC_MAXIMIZE = 0xF030;
constexpr UINT SC_SCREENSAVE = 0xF140;
constexpr UINT SC_MONITORPOWER = 0xF170;

constexpr WPARAM PWR_SUSPENDREQUEST = 1;
constexpr WPARAM PBT_APMQUERYSUSPEND = 0;
constexpr LRESULT BROADCAST_QUERY_DENY = 0x424D5144;
constexpr WPARAM IMN_OPENSTATUSWINDOW = 2;
constexpr WPARAM VK_RETURN = 0x0D;

// WM_SIZING, wParam: the edge being dragged.
constexpr WPARAM WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5,
                 WMSZ_BOTTOM = 6, WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8;

// The engine's own messages to the main window.
constexpr UINT WM_CONFIG_CHANGED = WM_APP + 1;   // wParam setting number, lParam value
constexpr UINT WM_BEFORE_SCREEN_MODE = WM_APP + 2; // lParam the configured mode
constexpr UINT WM_AFTER_SCREEN_MODE = WM_APP + 3;
constexpr UINT WM_BACK_TO_WINDOW = WM_APP + 4;
constexpr UINT WM_MONITOR_CHANGED = WM_APP + 5;

// Commands of the main menu.
namespace MenuCommand {
constexpr uint32_t kCopyScreen = 40490;
constexpr uint32_t kSaveScreen = 40687;
constexpr uint32_t kExit = 40491;
constexpr uint32_t kWindow = 40906;
constexpr uint32_t kFullScreen = 40904;
constexpr uint32_t kVirtualFullScreen = 40907;
constexpr uint32_t kStandardSize = 40439;
constexpr uint32_t kSettings = 40234;
constexpr uint32_t kVolumeControl = 40173;
constexpr uint32_t kReadMe = 40151;
constexpr uint32_t kDiagnosis = 40167;
constexpr uint32_t kWebSite = 40174;
constexpr uint32_t kInstallFolder = 40682;
constexpr uint32_t kUserDataFolder = 40683;
constexpr uint32_t kVersion = 40097;
constexpr uint32_t kWindowAlt = 40011;
constexpr uint32_t kVirtualFullScreenAlt = 40460;
constexpr uint32_t kFull16 = 50015;
constexpr uint32_t kFull24 = 40048;
constexpr uint32_t kFull32 = 50016;
} // namespace MenuCommand
