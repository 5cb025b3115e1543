#pragma once

// The compilers of the decor action commands (Enter ... Tempo).
void RegisterActionCompilers();
// The compilers of the decor settings, picture-source and 3-D commands.
void RegisterSettingCompilers();
