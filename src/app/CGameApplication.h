#pragma once
#include "app/CApplication.h"
#include "engine/EngineServices.h"

#include <cstdint>
#include <string>

class CEngine;

// Reads "key = value" lines of OffScreenWidth and OffScreenHeight over
// `setting`; a file that cannot be opened is a fatal error.
void ReadSettingFile(COffScreenSetting& setting, const std::string& path);
// The same over text already read.
void ParseSettingText(COffScreenSetting& setting, const std::string& text);

// The defaults for the off-screen size, then "System/DefaultConfig.ini"
// from the "System" archive.
void LoadDefaultConfig();

// The game's application: window parameters from the product, the user
// folders and "Config.ini", the engine's run inside the last-resort
// exception handlers, and the configuration written at the end.
class CGameApplication : public CApplication {
public:
    int GetWindowParams(CWindowParams& params) override;
    int OnInit() override;
    int OnExit() override;
    void MainLoop() override;

protected:
    // Runs one engine; tests replace the engine.
    virtual void RunEngine();
};
