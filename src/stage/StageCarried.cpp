// Decor subtrees that outlive their stage: taken out of this stage's tree,
// attached into the next stage's, and given back when a called stage
// returns.
#include "stage/CStage.h"

#include "engine/CStageManager.h"
#include "decor/CDecor.h"

namespace {
void DeleteDetached(CDecor* decor) {
    if (!decor) return;
    decor->Release();
    delete decor;
}

// `decor` takes the place of whatever `root` holds at `path`.
void PlaceAt(CDecor& root, const std::string& path, CDecor* decor) {
    root.DestroyByPath(path);
    root.AddChild(path, decor);
    decor->Resume();
    decor->OnAttached();
}
} // namespace

void CStage::AttachToRoot(const std::string& name, CDecor* decor) {
    m_root->AddChild(name, decor);
    decor->Activate();
    decor->Show();
}

void CStage::AddCarriedDecor(const std::string& path, const std::string& name, bool returns) {
    CCarriedDecor entry;
    entry.path = path;
    entry.name = name;
    entry.returns = returns;
    m_carried.push_back(std::move(entry));
}

void CStage::TakeCarriedDecors() {
    m_focus.RememberFocus();
    for (CCarriedDecor& entry : m_carried) {
        if (entry.taken) continue;
        entry.taken = true;
        entry.decor = m_root->DetachChild(entry.path);
    }
}

void CStage::AttachCarriedDecors(CStage& into) {
    for (CCarriedDecor& entry : m_carried) {
        if (!entry.taken) continue;
        entry.taken = false;
        CDecor* decor = entry.decor;
        entry.decor = nullptr;
        if (decor) PlaceAt(into.GetRoot(), entry.name, decor);
    }
}

void CStage::ReturnCarriedDecors(CStage& from) {
    for (CCarriedDecor& entry : m_carried) {
        if (!entry.returns) continue;
        CDecor* decor = from.GetRoot().DetachChild(entry.name);
        if (decor) PlaceAt(*m_root, entry.path, decor);
    }
    ClearCarriedDecors();
    m_focus.RestoreFocus();
}

int32_t CStage::ReplaceKeepingCarriedDecors(CStage* stage) {
    CStageManager* manager = GetManager();
    if (!stage) return -1;
    if (!manager) {
        delete stage;
        return -1;
    }
    TakeCarriedDecors();
    // The keys' state the player is in goes on into the stage that follows
    // (the new stage's entry starts its focus afresh).
    const CFocusManager::CReadThrough reading = m_focus.GetReadThrough();
    const int32_t result = manager->ReplaceStage(stage);
    stage->m_focus.TakeReadThrough(reading);
    AttachCarriedDecors(*stage);
    return result;
}

void CStage::ClearCarriedDecors() {
    for (CCarriedDecor& entry : m_carried) {
        if (entry.taken) DeleteDetached(entry.decor);
        entry.decor = nullptr;
    }
    m_carried.clear();
}
