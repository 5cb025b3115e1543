#pragma once

// What the definition files ask of the game beside the reader's own
// functions, for a reader outside a running game scene (the tools, the
// tests): the battle built-ins the battle conditions compile against, and
// the story's voice units the voice sets name. The voice units are read
// from the voice file of the story's file index under the base folder;
// every fault there is the voice file's own box.
void InstallDefinitionSources();
