/*
 * Holds one set of stage callbacks and forwards queries to it; a callback left null answers false,
 * an empty name or a null manager, so early calls are harmless.
 */
#include "decor/StageQueries.h"

namespace {
CStageQueries g_queries;
} // namespace

void SetStageQueries(const CStageQueries& queries) { g_queries = queries; }

bool StageHitTestAt(CStage& stage, int32_t mode, std::string& name, double x, double y) {
    return g_queries.hitTestAt && g_queries.hitTestAt(stage, mode, name, x, y);
}

std::string StageDecorNameAtMouse(CStage& stage, bool overWindowOnly) {
    return g_queries.decorNameAtMouse ? g_queries.decorNameAtMouse(stage, overWindowOnly) : std::string();
}

CStageManager* StageManagerOf(CStage& stage) { return g_queries.manager ? g_queries.manager(stage) : nullptr; }
