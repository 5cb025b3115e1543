#include "game/adventure/player/AdvObjectExecutors.h"

#include "decor/CDecor.h"
#include "decor/commands/CMoveCommand.h"
#include "decor/commands/EnterExitCommands.h"
#include "decor/commands/InstantCommands.h"
#include "decor/commands/PropertyMotions.h"
#include "decor/steps/HostSteps.h"
#include "game/adventure/commands/DecorBuilders.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/player/AdvEffectCalls.h"
#include "game/adventure/player/AdvErrors.h"
#include "game/adventure/player/AdvSteps.h"
#include "game/adventure/player/CAdvScriptNode.h"
#include "game/scenes/CGameScene.h"
#include "script/runtime/CScriptProgram.h"
#include "stage/create/CCreateDecorCommand.h"

#include <cmath>
#include <vector>

namespace {

constexpr char kField[] = "Space/Field";
constexpr int kBackActionSource = 40109;
constexpr int kCharSetSource = 40121;
constexpr int kCharActionSource = 40119;
constexpr int kSpriteSetSource = 40171;
constexpr int kSpriteActionSource = 40169;
constexpr int kClearFieldSource = 40131;
constexpr int kFaceSource = 40133;

std::string FieldPath(const std::string& name) { return std::string(kField) + "/" + name; }

// The scene the story is shown in: the pictures take its compatibility
// version, and it keeps the set of shown pictures.
CGameScene& HostingScene(CAdvScriptNode& node, int source) {
    CGameScene* scene = node.GetGameScene();
    if (!scene) AdvFault(source, 0, "the story is played outside a game scene");
    return *scene;
}

// A depth the compiler left as a number (a float is truncated toward zero).
bool IsNumber(const CVariant& value) {
    const int32_t code = value.GetCode();
    return code == kTypeInt || code == kTypeFloat || code == kTypePercent;
}

int32_t DepthOf(const CVariant& value) {
    if (value.GetCode() == kTypeInt) return value.GetInt();
    const double depth = value.GetFloat();
    if (!(depth > -2147483648.0)) return INT32_MIN;
    if (depth >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(depth);
}

void AppendAt(CCodeBlock& page, const std::string& path, std::unique_ptr<CCodeNode> command) {
    page.AppendValue(MakeStringVariant(path), std::move(command));
}

// The origin, then an instant move ("Intact" keeps that coordinate).
void AppendPlacement(CCodeBlock& page, const std::string& path, const CVariant& ox, const CVariant& oy,
                     const CVariant& x, const CVariant& y) {
    AppendAt(page, path, std::make_unique<CSetOriginCommand>(ox, oy, false));
    AppendAt(page, path, std::make_unique<CMoveCommand>(0, x, y, false, false, 1, false, nullptr));
}

void ApplyPlacement(CDecor& decor, const CVariant& ox, const CVariant& oy, const CVariant& x, const CVariant& y) {
    decor.ApplyCommand(CSetOriginCommand(ox, oy, false));
    decor.ApplyCommand(CMoveCommand(0, x, y, false, false, 1, false, nullptr));
}

CCommand ShownOrder(const char* request, const std::string& path) {
    CCommand order(request);
    order.AddStringParam("name", path);
    return order;
}

// The scene hears of a picture now shown, by its path from the scene.
void RegisterShown(CGameScene& scene, CAdvScriptNode& node, const char* request, const std::string& path) {
    scene.ExecuteSystemOrder(ShownOrder(request, node.GetPathRelativeTo(&scene) + "/" + path));
}

// The same, as a step of the work page: the picture exists only then.
void AppendRegisterShown(CCodeBlock& page, CGameScene& scene, CAdvScriptNode& node, const char* request,
                         const std::string& path) {
    page.AppendNode(std::make_unique<CSystemStep>(ShownOrder(request, node.GetPathRelativeTo(&scene) + "/" + path)));
}

// The thread that hands old and new to an action effect: one of the
// directives' effects with its arguments merged, else the support script's
// `ActionEffect`.
void AppendActionEffect(CAdvScriptNode& node, CCodeBlock& page, const std::string& oldPath,
                        const std::string& newPath, const CAdvActionEffect& effect) {
    CCommand base;
    base.AddStringParam("old", oldPath);
    base.AddStringParam("new", newPath);
    base.AddIntParam("time", effect.time);
    base.AddStringParam("step", GetEasingName(effect.easing));
    const std::string thread = "@Action-" + (oldPath.empty() ? newPath : oldPath);
    const CAdvEffectTable& actions = node.GetActionEffects();
    if (auto found = actions.find(effect.effect.GetName()); found != actions.end()) {
        page.AppendNode(MakeAdvThread(thread, found->second.script,
                                      MergeEffectArguments(found->second.call, base, effect.effect)));
        return;
    }
    CCommand call("ActionEffect");
    call.AddStringParam("old", oldPath);
    call.AddStringParam("new", newPath);
    call.AddIntParam("time", effect.time);
    call.AddStringParam("step", GetEasingName(effect.easing));
    page.AppendNode(MakeAdvThread(thread, AdvSupportPath(), call));
}

CDecor& FieldOf(CAdvScriptNode& node, int source, int line) {
    CDecor* field = node.FindByPath(kField);
    if (!field) AdvFault(source, line, "the story stage has no \"Space/Field\"");
    return *field;
}

// The set form of characters and sprites: a new figure takes the old one's
// place (and, with a kept depth, its place in the drawing order) before the
// old one goes.
struct CFigureSet {
    const char* request;
    int source;
    int newDepthLine;
    int keptDepthLine;
};

void SetFigure(CAdvScriptNode& node, const CAdvFigure& figure, bool character, const CFigureSet& form) {
    CGameScene& scene = HostingScene(node, form.source);
    CDecor& field = FieldOf(node, form.source, 0);
    const std::string path = FieldPath(figure.name);
    CDecor* existing = field.FindChild(figure.name);
    CVariant x = figure.x, y = figure.y, depth = figure.depth, ox = figure.originX, oy = figure.originY;
    std::unique_ptr<CDecor> made =
        character ? CreateCharDecor(figure.picture, scene, existing, figure.id, x, y, depth, ox, oy)
                  : CreateSpriteDecor(figure.picture, scene, existing, x, y, depth, ox, oy);
    if (existing) {
        if (!depth.IsEmpty() && !IsNumber(depth)) AdvFault(form.source, form.keptDepthLine, "a depth is kept or a number");
        const char* temp = character ? "___Temp_Char" : "___Temp_Sprite";
        made->SetPosition(existing->GetX(), existing->GetY());
        if (depth.IsEmpty()) made->SetDepth(existing->GetDepth());
        field.DestroyByPath(temp);
        CDecor* raw = made.release();
        field.AddChild(temp, raw);
        raw->Activate();
        raw->Show();
        if (depth.IsEmpty()) {
            CDecor::PlaceChildBefore(&field, raw, existing);
        } else {
            CDecor::ChangeChildDepth(raw, DepthOf(depth), &field);
        }
        field.DestroyChild(existing);
        field.RenameChild(raw, figure.name);
        ApplyPlacement(*raw, ox, oy, x, y);
    } else {
        if (!IsNumber(depth)) AdvFault(form.source, form.newDepthLine, "a new figure's depth is a number");
        made->SetDepth(DepthOf(depth));
        CDecor* raw = made.release();
        field.AddChild(figure.name, raw);
        raw->Activate();
        raw->Show();
        ApplyPlacement(*raw, ox, oy, x, y);
    }
    RegisterShown(scene, node, form.request, path);
}

bool IsWord(const CVariant& value, const char* word) {
    return value.GetCode() == kTypeString && value.GetString() == word;
}

bool IsPlainNumber(const CVariant& value) { return value.GetCode() == kTypeInt || value.GetCode() == kTypeFloat; }

// A coordinate a set gives a figure already on the field, as its instant
// move would: a number, "Intact" (the figure's own), or for x one of the
// stands "L", "C", "R". False for anything the move itself must read.
bool SetCoordinate(const CVariant& value, bool horizontal, double current, double& result) {
    if (IsPlainNumber(value)) {
        result = value.GetCode() == kTypeInt ? value.GetInt() : value.GetFloat();
        return std::isfinite(result);
    }
    if (value.GetCode() != kTypeString) return false;
    const std::string& word = value.GetString();
    if (word == "Intact") {
        result = current;
        return true;
    }
    // The stands are single letters.
    if (!horizontal || word.size() != 1) return false;
    if (word[0] == 'L') result = 320;
    else if (word[0] == 'C') result = 640;
    else if (word[0] == 'R') result = 960;
    else return false;
    return true;
}

// While a loaded play is fast-forwarded, a set of a picture file on a
// figure already on the field is recorded instead of built: the figure
// there takes the place, depth and drawing slot the new one would take
// (the same steps in the same order as SetFigure), so a later set or the
// build at the saved position finds them as after a plain set. The picture
// itself is built once, by ApplyDeferredFigure. Anything else (a class
// picture, which may animate, a new figure, words the move must read) is
// set at once.
bool DeferFigure(CAdvScriptNode& node, const CAdvFigure& figure, bool character, const CAdvInstruction& set) {
    if (!node.IsFastForwarding() || figure.picture.find('.') == std::string::npos || !node.GetGameScene()) {
        return false;
    }
    CDecor* field = node.FindField();
    CDecor* existing = field ? field->FindChild(figure.name) : nullptr;
    if (!existing) return false;
    const bool keptDepth = IsWord(figure.depth, "Intact");
    if (!keptDepth && !IsNumber(figure.depth)) return false;
    double x = 0, y = 0;
    if (!SetCoordinate(figure.x, true, existing->GetX(), x) || !SetCoordinate(figure.y, false, existing->GetY(), y)) {
        return false;
    }
    if (!character) MarkGraphicsFileSeen(CPath(figure.picture));
    existing->SetPosition(x, y);
    if (!keptDepth) CDecor::ChangeChildDepth(existing, DepthOf(figure.depth), field);
    node.DeferFigureSet(figure.name, set);
    return true;
}

// The recorded set built: on the figure's place, depth and slot, which it
// keeps. A figure gone meanwhile takes the set with it, as it would have
// taken the built one.
void ApplyDeferredFigure(CAdvScriptNode& node, const CAdvFigure& recorded, bool character, const CFigureSet& form) {
    CDecor* field = node.FindByPath(kField);
    if (!field || !field->FindChild(recorded.name)) return;
    CAdvFigure figure = recorded;
    figure.x = figure.y = figure.depth = MakeStringVariant("Intact");
    SetFigure(node, figure, character, form);
}

// The action form of characters and sprites: the new figure is made by the
// work page under a temporary name and the effect swaps it in.
struct CFigureAction {
    const char* temp;
    const char* request;
    int source;
    int newDepthLine;
    int keptDepthLine;
};

void ActFigure(CAdvScriptNode& node, const CAdvFigure& figure, const CAdvActionEffect& effect, bool character,
               const CFigureAction& form) {
    CGameScene& scene = HostingScene(node, form.source);
    const std::string path = FieldPath(figure.name);
    CDecor* existing = node.FindByPath(path);
    CVariant x = figure.x, y = figure.y, depth = figure.depth, ox = figure.originX, oy = figure.originY;
    std::unique_ptr<CDecor> made =
        character ? CreateCharDecor(figure.picture, scene, existing, figure.id, x, y, depth, ox, oy)
                  : CreateSpriteDecor(figure.picture, scene, existing, x, y, depth, ox, oy);
    if (existing) existing->ApplyCommand(CCancelEnterExitCommand());
    CCodeBlock& page = node.GetWorkPage();
    if (existing) {
        made->SetPosition(existing->GetX(), existing->GetY());
        const std::string temp = FieldPath(form.temp + figure.name);
        node.DestroyByPath(temp);
        if (depth.IsEmpty()) {
            made->SetDepth(existing->GetDepth());
        } else if (IsNumber(depth)) {
            made->SetDepth(DepthOf(depth));
        } else {
            AdvFault(form.source, form.keptDepthLine, "a depth is kept or a number");
        }
        page.AppendNode(std::make_unique<CCreateDecorCommand>(temp, std::move(made)));
        AppendPlacement(page, temp, ox, oy, x, y);
        if (depth.IsEmpty()) AppendAt(page, temp, std::make_unique<CPlaceBeforeCommand>(figure.name));
        AppendRegisterShown(page, scene, node, form.request, temp);
        AppendActionEffect(node, page, path, temp, effect);
    } else {
        if (!IsNumber(depth)) AdvFault(form.source, form.newDepthLine, "a new figure's depth is a number");
        made->SetDepth(DepthOf(depth));
        page.AppendNode(std::make_unique<CCreateDecorCommand>(path, std::move(made)));
        AppendPlacement(page, path, ox, oy, x, y);
        AppendRegisterShown(page, scene, node, form.request, path);
        AppendActionEffect(node, page, std::string(), path, effect);
    }
    CAdvScriptNode::AppendReturnStep(page);
}

} // namespace

void CAdvBackSet::Execute(CAdvScriptNode& node) {
    CGameScene& scene = HostingScene(node, kAdvNodeSource);
    CVariant ox = m_originX, oy = m_originY;
    std::unique_ptr<CDecor> made = CreateBackDecor(m_back, scene, ox, oy);
    CDecor& field = FieldOf(node, kAdvNodeSource, 0);
    field.DestroyByPath("Back");
    CDecor* raw = made.release();
    field.AddChild("Back", raw);
    raw->Activate();
    raw->Show();
    ApplyPlacement(*raw, ox, oy, m_x, m_y);
    RegisterShown(scene, node, "AddBack", FieldPath("Back"));
}

void CAdvBackAction::Execute(CAdvScriptNode& node) {
    CGameScene& scene = HostingScene(node, kBackActionSource);
    CVariant ox = m_originX, oy = m_originY;
    std::unique_ptr<CDecor> made = CreateBackDecor(m_back, scene, ox, oy);
    const std::string back = FieldPath("Back");
    const std::string temp = FieldPath("___Temp_Back");
    if (CDecor* old = node.FindByPath(back)) old->ApplyCommand(CCancelEnterExitCommand());
    CCodeBlock& page = node.GetWorkPage();
    node.DestroyByPath(temp);
    page.AppendNode(std::make_unique<CCreateDecorCommand>(temp, std::move(made)));
    AppendPlacement(page, temp, ox, oy, m_x, m_y);
    AppendAt(page, temp, std::make_unique<CPlaceBeforeCommand>("Back"));
    AppendRegisterShown(page, scene, node, "AddBack", temp);
    AppendActionEffect(node, page, back, temp, m_effect);
    CAdvScriptNode::AppendReturnStep(page);
}

constexpr CFigureSet kCharSetForm{"AddChar", kCharSetSource, 95, 131};
constexpr CFigureSet kSpriteSetForm{"AddSprite", kSpriteSetSource, 94, 116};

bool CAdvCharSet::RecordWhileFastForwarding(CAdvScriptNode& node) const {
    return DeferFigure(node, m_figure, true, *this);
}

void CAdvCharSet::Execute(CAdvScriptNode& node) { SetFigure(node, m_figure, true, kCharSetForm); }

void CAdvCharSet::ApplyDeferred(CAdvScriptNode& node) { ApplyDeferredFigure(node, m_figure, true, kCharSetForm); }

bool CAdvSpriteSet::RecordWhileFastForwarding(CAdvScriptNode& node) const {
    return DeferFigure(node, m_figure, false, *this);
}

void CAdvSpriteSet::Execute(CAdvScriptNode& node) { SetFigure(node, m_figure, false, kSpriteSetForm); }

void CAdvSpriteSet::ApplyDeferred(CAdvScriptNode& node) { ApplyDeferredFigure(node, m_figure, false, kSpriteSetForm); }

void CAdvCharAction::Execute(CAdvScriptNode& node) {
    ActFigure(node, m_figure, m_effect, true, {"___Temp_Char_", "AddChar", kCharActionSource, 108, 175});
}

void CAdvSpriteAction::Execute(CAdvScriptNode& node) {
    ActFigure(node, m_figure, m_effect, false, {"___Temp_Sprite_", "AddSprite", kSpriteActionSource, 104, 169});
}

void CAdvFace::Execute(CAdvScriptNode& node) {
    CGameScene& scene = HostingScene(node, kFaceSource);
    const std::string faceNode = node.GetFaceNodeName();
    const std::string image = faceNode + "/Image";
    CDecor* existing = node.FindByPath(image);
    const CResourceEntry* entry = nullptr;
    std::unique_ptr<CDecor> made = CreateFaceDecor(m_face, entry, scene, m_id);
    if (!made) {
        if (!existing) return;
        CCodeBlock& page = node.GetWorkPage();
        AppendAt(page, image, std::make_unique<CCrossFadeReplaceCommand>(std::string(), 0, nullptr));
        CAdvScriptNode::AppendReturnStep(page);
        return;
    }
    CVariant x = MakeStringVariant("Intact"), y = MakeStringVariant("Intact");
    CVariant ox = MakeStringVariant("Default"), oy = MakeStringVariant("Default");
    CVariant depth = MakeIntVariant(0);
    ResolveFaceLayout(*made, x, existing, y, depth, ox, oy, entry);
    CCodeBlock& page = node.GetWorkPage();
    if (!existing) {
        page.AppendNode(std::make_unique<CCreateDecorCommand>(image, std::move(made)));
        AppendPlacement(page, image, ox, oy, x, y);
        AppendAt(page, image, std::make_unique<CEnterCommand>(0, kEnterInstant, false, nullptr));
        AppendAt(page, image, std::make_unique<COpaqueCommand>(0, nullptr, 0.0, false));
        AppendAt(page, image, std::make_unique<COpaqueCommand>(0, nullptr, 1.0, false));
    } else {
        const std::string temp = faceNode + "/___Temp_Face";
        node.DestroyByPath(temp);
        page.AppendNode(std::make_unique<CCreateDecorCommand>(temp, std::move(made)));
        AppendAt(page, temp, std::make_unique<CSetOriginCommand>(ox, oy, false));
        AppendAt(page, image, std::make_unique<CMoveCommand>(0, x, y, false, false, 1, false, nullptr));
        AppendAt(page, image, std::make_unique<CCrossFadeReplaceCommand>("___Temp_Face", 0, nullptr));
    }
    AppendRegisterShown(page, scene, node, "AddFace", image);
    CAdvScriptNode::AppendReturnStep(page);
}

void CAdvNodeEffect::Execute(CAdvScriptNode& node) {
    const std::string path = FieldPath(m_name);
    CCodeBlock& page = node.GetWorkPage();
    const CAdvEffectTable& actions = node.GetActionEffects();
    if (actions.count(m_effect.effect.GetName()) != 0 || m_effect.time >= 1) {
        AppendActionEffect(node, page, path, std::string(), m_effect);
    } else {
        page.AppendNode(std::make_unique<CDeleteCommand>(MakeStringVariant(path)));
    }
    CAdvScriptNode::AppendReturnStep(page);
}

void CAdvClearField::Execute(CAdvScriptNode& node) {
    CDecor& field = FieldOf(node, kClearFieldSource, 69);
    std::vector<CDecor*> texts;
    for (const auto& [name, child] : field.GetChildren()) {
        if (child->GetClassId() == kClassText || child->GetClassId() == kClassBalloon) texts.push_back(child);
    }
    for (CDecor* text : texts) {
        if (m_time == 0) {
            field.DestroyChild(text);
        } else {
            text->ApplyCommand(CCrossFadeReplaceCommand(std::string(), m_time, m_easing));
        }
    }
}
