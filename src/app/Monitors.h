#pragma once
#include "app/CMainWindow.h"

#include <cstdint>
#include <string>
#include <vector>

// The desktop's monitors by name (UTF-8, as the system reports them).

// The names of all monitors in the system's order: 0 (the list is emptied
// first).
int32_t ListMonitorNames(std::vector<std::string>& names);
// The rectangle of the last monitor with that name: 0, or -2 when none has it.
int32_t FindMonitorRectByName(const std::string& name, CWindowRect& rect);
// The monitor that overlaps the rectangle most (the first of equal
// overlaps; no overlap never counts): 0 and its name, or -2 when none does.
int32_t FindMonitorForRect(const CWindowRect& rect, std::string& name);
// The same, giving that monitor's rectangle as well.
int32_t FindMonitorForRect(const CWindowRect& rect, std::string& name, CWindowRect& monitorRect);
// The primary screen's size.
void GetScreenSize(int32_t& width, int32_t& height);
