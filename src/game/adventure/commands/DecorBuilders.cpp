#include "game/adventure/commands/DecorBuilders.h"
