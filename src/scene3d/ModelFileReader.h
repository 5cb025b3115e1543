#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class CModel3D;
class CPath;

// Model files are IFF forms in two generations: form type "LWOB" (the older)
// and "LWO2". Only what the renderer uses is taken: points, three- and
// four-sided polygons, surfaces with colour, diffuse and transparency,
// image texture maps with their projection, clips and UV maps; the rest is
// skipped. Texture pictures are looked up by the file-name part of their
// stored name in the model's own folder, never outside the data folders.
//
// Results: 0 read (also when the file is not an IFF form at all: the model
// stays empty); 1 the file cannot be opened; 2 a form of another type
// (nothing read, no texture coordinates). Damaged data never reads past the
// file or an enclosing chunk; reads that run short take what is there.
enum : int { kModelFileRead = 0, kModelFileCannotOpen = 1, kModelFileForeignForm = 2 };

// `model` is freshly constructed. The file is read from the disk first, then
// from its folder's packed archive.
[[nodiscard]] int ReadModelFile(const CPath& path, CModel3D& model);
// The same over bytes in memory; `folder` is the engine path of the folder
// texture pictures are looked for in.
[[nodiscard]] int ReadModelData(const uint8_t* data, size_t size, const std::string& folder, CModel3D& model);
