#pragma once
#include "app/CApplication.h"

// The game's application. So far its main loop only handles window
// messages, waiting for the next one in between.
// TODO(#5): the engine's frame loop and the user folders come with the engine.
class CGameApplication : public CApplication {
public:
    int GetWindowParams(CWindowParams& params) override;
    void MainLoop() override;
};
