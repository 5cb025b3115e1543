#pragma once
#include "core/CPath.h"
#include "graphics/image/CImage.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// A single character drawn as a picture in place of a glyph (symbols, icons).
class CCharPicture {
public:
    int32_t code = 0; // the character's Shift-JIS code
    CPath picture;
    bool scale = false;   // scaled so that its height equals the style's size
    bool tint = false;    // recoloured to the style's colour after drawing
    bool effects = false; // rim and shadow drawn around it and room kept for them
    int32_t descent = 0;  // picture pixels below the baseline (scaled with the picture)

    // The picture, loaded on first use and kept. A picture that cannot be
    // loaded stays empty (0 × 0) and is not tried again.
    const CImage& GetImage();

private:
    CImage m_image;
    bool m_tried = false;
};

// One named font: a system face or one of the engine's raster font files,
// with its character pictures.
class CFontDefinition {
public:
    bool isCustom = false; // a raster font file
    CPath file;            // the raster font file of a Custom entry
    std::string face;      // the system face of a System entry

    CCharPicture* FindCharPicture(int code) const;
    // False when the code already has a picture.
    bool AddCharPicture(std::unique_ptr<CCharPicture> picture);
    size_t GetCharPictureCount() const { return m_chars.size(); }

private:
    std::map<uint16_t, std::unique_ptr<CCharPicture>> m_chars;
};

// The one table of named fonts, read from "System/Font.def" and
// "System/Font.txt". Names compare byte for byte, case-sensitively.
class CFontManager {
public:
    static CFontManager& Get();

    CFontDefinition* Find(const std::string& name) const;
    // False when the name is taken.
    bool Add(const std::string& name, std::unique_ptr<CFontDefinition> definition);
    // Discards every definition and clears the loaded flag.
    void Clear();
    bool IsLoaded() const { return m_definitionsLoaded; }
    void SetLoaded(bool loaded) { m_definitionsLoaded = loaded; }
    size_t GetCount() const { return m_definitions.size(); }

private:
    std::map<std::string, std::unique_ptr<CFontDefinition>> m_definitions;
    bool m_definitionsLoaded = false;
};

CFontDefinition* FindFontDefinition(const std::string& name);
// True when an entry of that name exists and names a raster font file.
bool IsCustomFace(const std::string& face);
// True while no definitions are loaded (so every face passes); afterwards
// true exactly when an entry of that name exists.
bool IsKnownFace(const std::string& face);
// Discards every definition (engine start-up before loading, and shutdown).
void ClearFontDefinitions();
