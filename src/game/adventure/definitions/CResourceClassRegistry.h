#pragma once
#include "core/CPath.h"
#include "script/value/CCommand.h"
#include "script/value/CVariant.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CDecor;
class CLexer;
class CProgramTable;
class CResourceClassRegistry;
class CScriptHost;

constexpr int kResourceClassFile = 40187;

// A named recipe for one thing the story shows: a background, a sprite, a
// pose or a face of a character.
class CResourceEntry {
public:
    enum EKind : int32_t { kObject = 1, kColor = 2, kImage = 3, kFrame = 4 };
    virtual ~CResourceEntry() = default;
    virtual int32_t Kind() const = 0;
    // A new, unattached decor for the entry (the caller owns it). With
    // `markSeen` a picture is first marked as seen for the galleries.
    std::unique_ptr<CDecor> CreateDecor(bool markSeen, const CResourceClassRegistry& registry) const;

    // The anchors the executors take for "Default".
    CVariant ox;
    CVariant oy;
};

// A control of a script class written in a resource class file.
class CResourceObject : public CResourceEntry {
public:
    int32_t Kind() const override { return kObject; }
    CPath file;        // the top file whose program holds the class
    CCommand classCommand; // the class name and the control's initial values
    CCommand request;  // kept with the entry
};

class CResourceColor : public CResourceEntry {
public:
    int32_t Kind() const override { return kColor; }
    uint32_t color = 0xFF000000;
    int32_t w = 1280;
    int32_t h = 720;
    int32_t blend = 0;
};

class CResourceImage : public CResourceEntry {
public:
    int32_t Kind() const override { return kImage; }
    CPath picture;
    int32_t blend = 0;
    bool bilinear = false;
    int32_t staticBlend = 0;
    uint32_t staticColor = 0;
};

class CResourceFrame : public CResourceImage {
public:
    int32_t Kind() const override { return kFrame; }
    int32_t shape = 0;
    uint32_t color = 0xFF000000;
    int32_t thick = 3;
};

using CResourceClassMap = std::map<std::string, std::unique_ptr<CResourceEntry>>;

// The resource classes of the four files the rows ResourceBack, ResourceChar,
// ResourceFace and ResourceSprite name. One registry for the run; filled at
// start-up, read-only afterwards.
class CResourceClassRegistry {
public:
    enum class EParser { kBack, kSprite, kChar, kFace };

    CResourceClassRegistry();
    ~CResourceClassRegistry();
    CResourceClassRegistry(const CResourceClassRegistry&) = delete;
    CResourceClassRegistry& operator=(const CResourceClassRegistry&) = delete;

    // Borrowed entries, null when absent; never fatal.
    const CResourceEntry* FindBackClass(const std::string& name) const;
    const CResourceEntry* FindSpriteClass(const std::string& name) const;
    const CResourceEntry* FindCharClass(const std::string& character, const std::string& name) const;
    const CResourceEntry* FindFaceClass(const std::string& character, const std::string& name) const;
    bool HasFaceClass(const std::string& character) const { return m_face.count(character) != 0; }
    // Whether any of the four maps holds the id (the gallery's picture ids).
    bool HasAnyClass(const std::string& name) const;

    // Reads one resource class file with one parser; `host` is the scene
    // whose build triggered the load (its providers compile the class
    // blocks). Every fault is a box of source 40187.
    void LoadFile(const CPath& path, EParser parser, CScriptHost* host);
    // The start-up sequence over the four rows' files.
    void LoadAll(const CPath& back, const CPath& chars, const CPath& faces, const CPath& sprites, CScriptHost* host);
    void Clear();

    // The programs of the files read, holding their class blocks' classes.
    CProgramTable& GetPrograms() { return *m_programs; }
    const CProgramTable& GetPrograms() const { return *m_programs; }

    const CResourceClassMap& BackClasses() const { return m_back; }
    const CResourceClassMap& SpriteClasses() const { return m_sprite; }
    const std::map<std::string, CResourceClassMap>& CharClasses() const { return m_char; }
    const std::map<std::string, CResourceClassMap>& FaceClasses() const { return m_face; }

private:
    friend class CResourceFileReader;
    CResourceClassMap m_back;
    CResourceClassMap m_sprite;
    std::map<std::string, CResourceClassMap> m_char;
    std::map<std::string, CResourceClassMap> m_face;
    std::unique_ptr<CProgramTable> m_programs;
    std::string m_currentFolder;
    std::string m_basePath;
    std::map<std::string, CCommand> m_baseInstructions;
};

// The run's registry.
CResourceClassRegistry& GetResourceClassRegistry();
