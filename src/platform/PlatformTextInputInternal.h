#pragma once
// Shared by the files of the window layer only.
#include "platform/PlatformWindow.h"

union SDL_Event;

// Gives the desktop the text-input state (on or off, the composition
// rectangle); window creation calls it, since SDL turns text input on with
// its video.
void ApplyTextInputToDesktop();

// SDL_TEXTINPUT and SDL_TEXTEDITING for a window: queued as the messages
// MapTextInput and MapCompositionStart make of them.
void TranslateTextInputEvent(CPlatformWindow* window, const SDL_Event& event);
