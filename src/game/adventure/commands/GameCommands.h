#pragma once
#include "core/CPath.h"
#include "game/adventure/definitions/StoryCommandNodes.h"
#include "script/value/CVariant.h"

#include <cstdint>
#include <string>

class CBackLogMeasure;
class CGameScene;

constexpr int kGameCommandsFile = 40199;

class CCommandExtension;

// The game's ten commands (LogBorder, LogText, WaitVoice, CreateBack,
// CreateChar, CreateSprite, CreateFace, SoundLoadBGM, SoundLoadSE,
// PlayVoice), known to the scripts of game scenes and to the class blocks
// of the resource class files (CGameCompileContext), unknown to the
// engine's own scripts.
const CCommandExtension& GameCommandExtension();
// Installs the tables for scene scripts and class blocks (idempotent).
void InstallGameCommands();

// What the adventure hosts (the adventure game layer and the script node)
// offer the kind-46 commands.
class CAdvCommandHost {
public:
    virtual ~CAdvCommandHost() = default;
    // A saved position is being fast-forwarded.
    virtual bool IsLoadSkip() const = 0;
    // The game scene that owns the adventure, or null.
    virtual CGameScene* GetOwningScene() = 0;
    // How the backlog measures the entries it adds; null: entries are
    // recorded unmeasured (height 0), to be measured when shown.
    virtual CBackLogMeasure* GetBackLogMeasure() { return nullptr; }
};

class CAdvHostCommandNode : public CCodeNode {
public:
    ENodeKind Kind() const override { return ENodeKind::kAdvHostCommand; }
    virtual void ExecuteOnAdvHost(CAdvCommandHost& host) const = 0;
};

// Creates a background from a colour, a picture file or a back class.
class CCreateBackCommand : public CSceneCommandNode {
public:
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CCreateBackCommand>(*this); }
    int32_t ClassId() const override { return static_cast<int32_t>(0x80000027u); }
    void ExecuteOnScene(CScriptHost& scene, CDecor& parent) const override;

    std::string name;
    CVariant obj, x, y, ox, oy;
    bool regist = true;
};

// Creates a character (or, with `face`, a face) from a class or a picture.
class CCreateCharCommand : public CSceneCommandNode {
public:
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CCreateCharCommand>(*this); }
    int32_t ClassId() const override { return static_cast<int32_t>(0x80000028u); }
    void ExecuteOnScene(CScriptHost& scene, CDecor& parent) const override;

    std::string name;
    std::string id;
    std::string obj;
    CVariant x, y, z, ox, oy;
    bool regist = true;
    bool face = false; // a CreateFace
};

class CCreateSpriteCommand : public CSceneCommandNode {
public:
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CCreateSpriteCommand>(*this); }
    int32_t ClassId() const override { return static_cast<int32_t>(0x80000029u); }
    void ExecuteOnScene(CScriptHost& scene, CDecor& parent) const override;

    std::string name;
    std::string obj;
    CVariant x, y, z, ox, oy;
    bool regist = true;
};

// SoundLoadBGM (group 3) and SoundLoadSE (group 2) of a file or a story id.
class CSoundLoadCommand : public CSceneCommandNode {
public:
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CSoundLoadCommand>(*this); }
    int32_t ClassId() const override { return static_cast<int32_t>(0x8000002Au); }
    void ExecuteOnScene(CScriptHost& scene, CDecor& parent) const override;

    int32_t group = 3;
    int32_t ch = 0;
    std::string sound;
    CPath file;
};

class CPlayVoiceCommand : public CSceneCommandNode {
public:
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CPlayVoiceCommand>(*this); }
    int32_t ClassId() const override { return static_cast<int32_t>(0x8000002Bu); }
    void ExecuteOnScene(CScriptHost& scene, CDecor& parent) const override;

    int32_t ch = 0;
    std::string id;
    CPath voice;
};

// A backlog border (101) or text line (102), skipped while a saved position
// is fast-forwarded.
class CLogCommand : public CAdvHostCommandNode {
public:
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CLogCommand>(*this); }
    int32_t ClassId() const override { return static_cast<int32_t>(0x80000000u); }
    void ExecuteOnAdvHost(CAdvCommandHost& host) const override;

    int32_t type = 101;
    std::string text;
    std::string text2;
};

// After WaitVoice's wait: cuts the voices still sounding unless the
// configuration lets them continue.
class CWaitVoiceCommand : public CAdvHostCommandNode {
public:
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CWaitVoiceCommand>(*this); }
    int32_t ClassId() const override { return static_cast<int32_t>(0x80000001u); }
    void ExecuteOnAdvHost(CAdvCommandHost& host) const override;
};

class CCreateFaceCommand : public CCreateCharCommand {
public:
    CCreateFaceCommand() { face = true; }
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CCreateFaceCommand>(*this); }
};
