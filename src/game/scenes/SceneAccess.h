#pragma once
// What every scene file reaches the same way: its "Internal Error", the
// running play and the user's records of the installed game data.

class CPlayData;
struct CUserData;

// The "Internal Error" box with the scene file's own source-file number
// and the line of the state it cannot go on from; never returns.
[[noreturn]] void SceneFault(int sourceFile, int line);

// The play of the installed game data.
CPlayData& ScenePlay();
// The user's records of the installed game data; a context without them
// (a scene started with no user loaded) is the scenes' Internal Error
// 40203-90.
CUserData& SceneUser();
