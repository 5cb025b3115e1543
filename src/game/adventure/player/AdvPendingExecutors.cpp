// Executors whose run is being built: each stops with the internal box.
#include "game/adventure/player/AdvChoiceExecutors.h"
#include "game/adventure/player/AdvErrors.h"
#include "game/adventure/player/AdvFlipExecutors.h"
#include "game/adventure/player/AdvMarkerExecutors.h"
#include "game/adventure/player/AdvObjectExecutors.h"
#include "game/adventure/player/AdvTextExecutors.h"

void CAdvBackSet::Execute(CAdvScriptNode& node) {
    (void)node;
    AdvFault(kAdvNodeSource, 0, "CAdvBackSet");
}

void CAdvBackAction::Execute(CAdvScriptNode& node) {
    (void)node;
    // Stops before m_effect is read: no temporary object is made and no script thread starts.
    AdvFault(kAdvNodeSource, 0, "CAdvBackAction");
}

void CAdvCharSet::Execute(CAdvScriptNode& node) {
    (void)node;
    // Character and sprite sets share CAdvFigure, so this name is what tells their faults apart.
    AdvFault(kAdvNodeSource, 0, "CAdvCharSet");
}

void CAdvCharAction::Execute(CAdvScriptNode& node) {
    (void)node;
    AdvFault(kAdvNodeSource, 0, "CAdvCharAction");
}

void CAdvSpriteSet::Execute(CAdvScriptNode& node) {
    (void)node;
    AdvFault(kAdvNodeSource, 0, "CAdvSpriteSet");
}

void CAdvSpriteAction::Execute(CAdvScriptNode& node) {
    (void)node;
    AdvFault(kAdvNodeSource, 0, "CAdvSpriteAction");
}

void CAdvFace::Execute(CAdvScriptNode& node) {
    (void)node;
    AdvFault(kAdvNodeSource, 0, "CAdvFace");
}

void CAdvNodeEffect::Execute(CAdvScriptNode& node) {
    (void)node;
    // The child named by m_name is not looked up before the stop, so it stays on the field.
    AdvFault(kAdvNodeSource, 0, "CAdvNodeEffect");
}

void CAdvClearField::Execute(CAdvScriptNode& node) {
    (void)node;
    // Texts and balloons stay too, whatever m_time holds.
    AdvFault(kAdvNodeSource, 0, "CAdvClearField");
}

void CAdvMessage::Execute(CAdvScriptNode& node) {
    (void)node;
    AdvFault(kAdvNodeSource, 0, "CAdvMessage");
}

void CAdvText::Execute(CAdvScriptNode& node) {
    (void)node;
    AdvFault(kAdvNodeSource, 0, "CAdvText");
}

void CAdvBalloon::Execute(CAdvScriptNode& node) {
    (void)node;
    AdvFault(kAdvNodeSource, 0, "CAdvBalloon");
}

