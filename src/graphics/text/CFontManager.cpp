/*
 * Looks up named fonts in one process-wide table and, inside each font, character pictures by
 * 16-bit code. The maps own everything they hold, so the pointers the lookups return are borrowed
 * and die when the table is cleared. The free functions go through the single shared manager, and
 * its loaded flag decides how unknown names are judged.
 */
#include "graphics/text/CFontManager.h"

const CImage& CCharPicture::GetImage() {
    if (!m_tried) {
        m_tried = true;
        if (CImage::Load(picture, m_image) != 0) m_image.Free();
    }
    return m_image;
}

CCharPicture* CFontDefinition::FindCharPicture(int code) const {
    // Codes outside 16 bits are refused before the cast, which would otherwise wrap: 0x10041 would
    // find the picture of 0x41.
    if (code < 0 || code > 0xFFFF) return nullptr;
    auto it = m_chars.find(static_cast<uint16_t>(code));
    return it == m_chars.end() ? nullptr : it->second.get();
}

bool CFontDefinition::AddCharPicture(std::unique_ptr<CCharPicture> picture) {
    auto code = static_cast<uint16_t>(picture->code);
    // On a duplicate code the first picture stays and the new one is destroyed with the parameter.
    return m_chars.emplace(code, std::move(picture)).second;
}

CFontManager& CFontManager::Get() {
    static CFontManager manager;
    return manager;
}

CFontDefinition* CFontManager::Find(const std::string& name) const {
    auto it = m_definitions.find(name);
    return it == m_definitions.end() ? nullptr : it->second.get();
}

bool CFontManager::Add(const std::string& name, std::unique_ptr<CFontDefinition> definition) {
    return m_definitions.emplace(name, std::move(definition)).second;
}

void CFontManager::Clear() {
    m_definitions.clear();
    m_definitionsLoaded = false;
}

CFontDefinition* FindFontDefinition(const std::string& name) {
    return CFontManager::Get().Find(name);
}

bool IsCustomFace(const std::string& face) {
    const CFontDefinition* definition = FindFontDefinition(face);
    return definition != nullptr && definition->isCustom;
}

bool IsKnownFace(const std::string& face) {
    const CFontManager& manager = CFontManager::Get();
    return !manager.IsLoaded() || manager.Find(face) != nullptr;
}

void ClearFontDefinitions() {
    CFontManager::Get().Clear();
}
