#pragma once
#include "game/defs/CDefinitionDatabase.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

class CCommand;
class CDecor;
class CExpression;
class CGameScene;
class CImage;

// The choice the system voices, the system music and the due events share:
// candidates scanned in order; one whose priority is below the best so far
// is skipped before its condition is asked; one whose condition holds
// passes its probability roll when the draw r = rand() mod 1000 gives
// r × 0.001 ≤ probability; a higher priority starts the list anew. The
// pick is a uniform one among the list (rand() mod count). rand() is the
// program's ProcessRand.
class CWeightedChoice {
public:
    bool IsBelowBest(int32_t priority) const { return priority < m_best; }
    // The probability roll (one draw).
    static bool PassesRoll(double probability);
    void Accept(int32_t priority, size_t index);
    // The list starts over at `priority` (a critical event found).
    void Restart(int32_t priority);
    // The chosen index, or -1 for none (one draw when there is a list).
    int64_t Pick() const;

private:
    int32_t m_best = std::numeric_limits<int32_t>::min();
    std::vector<size_t> m_list;
};

// What the event choice asks of the play and the scene: whether a
// condition gives the bool true, and whether an event was cleared.
struct CEventChoiceRules {
    std::function<bool(const CExpression&)> conditionHolds;
    std::function<bool(const std::string&)> isCleared;
};
// The next due event of `timing` among `events` (in id order), or null:
// the timing must match; a cleared event only when repeatable; critical
// only while the critical mode is on (it starts as `criticalOnly` and
// switches on, dropping the list, at the first critical event accepted);
// with `exactKey` or a keyed event, the key must equal `key`.
const CEventDefinition* FindDueEvent(const CDefinitionTable<CEventDefinition>& events, const CEventChoiceRules& rules,
                                     const std::string& key, int32_t timing, bool exactKey, bool criticalOnly);
// The same over the installed definitions and play, conditions evaluated in
// the scene.
const CEventDefinition* FindDueEvent(const std::string& key, CGameScene& scene, int32_t timing, bool exactKey,
                                     bool criticalOnly);

// Whether a condition of the definitions holds in the scene: an empty one
// does; one that gives anything but the bool true does not.
bool ConditionHolds(CGameScene& scene, const CExpression& condition);

// The system voice of a situation for a unit ("" for any), or null: none
// without sound, without lines, or for a unit without a voice set.
const CVoiceLineDefinition* ChooseSystemVoice(const std::string& unit, int32_t situation, CGameScene& scene);
// The system music of a situation, or null.
const CBgmDefinition* ChooseSystemBgm(int32_t situation, CGameScene& scene);
// The requests "PlaySystemVoice" (kind, unit, channel, continue) and
// "PlaySystemBGM" (kind, volume): an unknown situation word is the
// "Internal Error".
void PlaySystemVoice(CGameScene& scene, const CCommand& request);
void PlaySystemBgm(CGameScene& scene, const CCommand& request);

// The save thumbnail of a decor tree: drawn into a 1280 × 720 white
// picture, then halved twice with bilinear filtering and scaled to
// width × height into `thumbnail` (made anew at that size).
void MakeThumbnail(CDecor& decor, CImage& thumbnail, int32_t width, int32_t height);
// The save thumbnail of a scene as the play stands under its menu: the
// root's children named in `hidden` (the menu and the shade that dims the
// scene behind it) are drawn clear, then given back their opacity.
void MakeThumbnailWithout(CDecor& root, std::initializer_list<const char*> hidden, CImage& thumbnail, int32_t width,
                          int32_t height);
// The bilinear steps alone, from a 1280 × 720 picture; one step: the
// whole of `source` into the whole of `dest`.
void ScalePictureSmooth(const CImage& source, CImage& dest);
void ReduceThumbnail(const CImage& full, CImage& thumbnail, int32_t width, int32_t height);

// Back to the title: the only stage is replaced by a new title (opening
// shown), with its carried decors; a called scene returns "GoTitle".
void GoTitle(CGameScene& scene);
