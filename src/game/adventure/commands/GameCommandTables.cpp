#include "game/adventure/commands/GameCommands.h"
