#pragma once
#include "app/CEngine.h"

// The engine of this product: the system definition files, the persistent
// script variables and "Share.dat", the title stage and the settings
// command of the menu.
class CGameEngine : public CEngine {
public:
    using CEngine::CEngine;

    void LoadSystemDefinitions() override;
    void CreateFirstStage() override;
    // The final step of a run: writes "Share.dat" whether or not it changed.
    void Finish() override { SaveShareData(); }
    void SaveShareData();

    int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override;
};
