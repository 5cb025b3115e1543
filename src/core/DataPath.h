#pragma once
#include <string>

// A file a script names, resolved against `folder` as ResolvePath does and
// kept inside the base folder: a result that would lie outside it (another
// drive, a root, a share, or ".." climbing above the base) comes back empty,
// so the file is simply not found and the caller's load-error path runs.
// Scripts come with the game's data, but a damaged or hostile one must not
// read files elsewhere on the machine.
std::string ResolveDataPath(const std::string& folder, const std::string& text);

// As ResolveDataPath, for a file the caller cannot do without: a name that
// leads outside the data folder is the fatal "Load Error" box naming the
// name as written (source file and line are the box's code). An empty
// result means the text names no path at all.
std::string RequireDataPath(int sourceFile, int line, const std::string& folder, const std::string& text);

// A path as CPath's relative string gives it (relative to the base folder),
// without building a CPath for the relative names the two functions above
// return for relative folders.
std::string RelativeDataText(const std::string& path);
