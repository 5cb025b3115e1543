/*
 * Holds one unowned pointer to the current user data; GetUserData faults while it is null.
 */
#include "game/api/UserDataStore.h"

#include "game/api/GameModule.h"

namespace {
CUserData* g_user = nullptr;
} // namespace

void SetUserData(CUserData* data) { g_user = data; }

CUserData& GetUserData() {
    if (!g_user) GameApiFault(81);
    return *g_user;
}

bool HasUserData() { return g_user != nullptr; }
