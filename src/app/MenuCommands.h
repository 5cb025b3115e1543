/*
 * Names the numbers that identify the main menu's commands, so that code can refer to an entry
 * without repeating its number. The values follow no order or range, so compare them one by one
 * and keep each distinct from the others.
 */
#pragma once
#include "core/EngineMessages.h"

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
