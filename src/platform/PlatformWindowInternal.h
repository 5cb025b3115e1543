#pragma once
// Shared by the files of the window layer only.
#include "platform/PlatformWindow.h"

#include <cstdint>

union SDL_Event;

// Appends a message to the program's queue.
void EnqueuePlatformMessage(const CPlatformMessage& message);

// A message was taken from the queue: a key message's modifiers become those
// the keys read as of the message; the keyboard leaving the program forgets
// them.
void NotePlatformMessageTaken(const CPlatformMessage& message);

// Queues a message for every live window.
void PostToEveryWindow(UINT message, WPARAM wParam, LPARAM lParam);

// The live window behind an SDL window id, or null.
CPlatformWindow* FindPlatformWindowBySdlId(uint32_t id);

// Turns one SDL event into the messages it stands for and queues them.
void TranslateSdlEvent(const SDL_Event& event);

// Virtual-key number of an SDL scancode; 0 when the key has none.
uint32_t VirtualKeyFromScancode(int scancode);

// Whether a termination signal arrived during this run (never reset).
bool WasTerminationRequested();
// Becomes readable when a termination signal arrives; -1 before the
// handlers are installed.
int GetTerminationWakeFd();

// Drops the mouse and key input the desktop queued for the program's
// windows (while a message box held the program).
void DropDesktopInput();

// Descriptors the pump watches besides the desktop events. The handler runs
// inside the pump when the descriptor is readable.
using PumpHandler = void (*)(int fd, void* context);
void AddPumpSource(int fd, PumpHandler handler, void* context);
void RemovePumpSource(int fd);

// Whether a window manager keeps the window's desktop and so answers a
// request for full screen; true where that cannot be asked.
bool PlatformWindowManagerRuns(SDL_Window* window);

// Asks SDL, once its video has started and before the first window surface,
// to send window surfaces to the display by the desktop's own calls rather
// than through a renderer of its own, where the desktop has such calls.
void UseNativeWindowSurfaces();
