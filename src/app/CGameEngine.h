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
    // The share variables outlive a fault too, once they were read or reset
    // (a file the player refused to reset is never overwritten).
    void KeepAfterFault() override {
        if (m_shareReady) SaveShareData();
    }
    void SaveShareData();

    int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool m_shareReady = false;
};
