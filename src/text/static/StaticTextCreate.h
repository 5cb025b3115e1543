#pragma once
// Registers the CreateStaticText reader with the compiler. Called once
// before scripts compile.
void InstallStaticTextCreateCommand();
