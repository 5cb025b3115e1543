#include "decor/commands/CMoveCommand.h"

#include "engine/EngineServices.h"
#include "core/Rect.h"
#include "decor/CDecor.h"
#include "decor/commands/CommandCompiling.h"

#include <cmath>
#include <cstring>

namespace {
// Anchor words of one axis in this order: out before, in before, centre,
// in after, out after, on before, on after.
constexpr const char* kHorizontalWords[] = {"OutLeft", "InLeft", "Center", "InRight", "OutRight", "OnLeft", "OnRight"};
constexpr const char* kVerticalWords[] = {"OutTop", "InTop", "Middle", "InBottom", "OutBottom", "OnTop", "OnBottom"};

// Index of `word` in the list, or -1.
int WordIndex(const std::string& word, const char* const (&words)[7]) {
    for (int i = 0; i < 7; ++i) {
        if (word == words[i]) return i;
    }
    return -1;
}

// The reference an axis measures against: its size and its origin.
struct CReference {
    double size = 0;
    double origin = 0;
};

// The decor's own extent along an axis: the distance from its rectangle's
// leading edge to its position (`offset`) and its length (`extent`).
struct CExtent {
    double offset = 0;
    double extent = 0;
};

// One axis' target. `start` is the decor's coordinate at Begin.
double AxisTarget(const CVariant& value, bool relative, double start, const CReference& reference,
                  const CExtent& own, int32_t version, const char* const (&words)[7], int wordLine, int typeLine) {
    const double base = relative ? start : 0.0;
    switch (value.GetCode()) {
    case kTypeInt: return base + value.GetInt();
    case kTypeFloat: return base + value.GetFloat();
    case kTypePercent: {
        const double share = value.GetFloat() * reference.size * 0.01;
        if (version >= 600) return (relative ? start : -reference.origin) + share;
        return base + share;
    }
    case kTypeString: {
        const std::string& word = value.GetString();
        // The most common word first; it is none of the anchor words.
        if (word == kWordIntact) return start;
        const double W = reference.size, r = reference.origin, a = own.offset, w = own.extent;
        switch (WordIndex(word, words)) {
        case 0: return a - w - r;
        case 1: return a - r;
        case 2: return W * 0.5 - r + a - w * 0.5;
        case 3: return W - r + a - w;
        case 4: return W - r + a;
        case 5: return a - w * 0.5 - r;
        case 6: return W - r + a - w * 0.5;
        default: break;
        }
        CommandInternalError(kSourceMove, wordLine);
    }
    default: CommandInternalError(kSourceMove, typeLine);
    }
}

void CheckPosition(const CVariant& value, const char* const (&words)[7], int wordLine, int typeLine) {
    switch (value.GetCode()) {
    case kTypeInt:
    case kTypeFloat:
    case kTypePercent: return;
    case kTypeString:
        if (value.GetString() == kWordIntact || WordIndex(value.GetString(), words) >= 0) return;
        CommandSyntaxError(kSourceMove, wordLine);
    default: CommandSyntaxError(kSourceMove, typeLine);
    }
}

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kTiny = 0x1p-52;
} // namespace

void WriteHeading(CDecor& decor, double dx, double dy) {
    if (std::fabs(dx) < kTiny && std::fabs(dy) < kTiny) return;
    decor.SetDirection(std::atan2(-dy, dx) * kDegreesPerRadian);
}

void ReadHorizontalPosition(const CVariant& value) { CheckPosition(value, kHorizontalWords, 333, 337); }

void ReadVerticalPosition(const CVariant& value) { CheckPosition(value, kVerticalWords, 363, 367); }

CMoveCommand::CMoveCommand(int32_t time, const CVariant& x, const CVariant& y, bool relativeX, bool relativeY,
                           int32_t pitch, bool all, EasingFunction easing)
    : CTimedMotion(pitch, static_cast<uint32_t>(time), easing), m_x(x), m_y(y), m_relativeX(relativeX),
      m_relativeY(relativeY), m_all(all) {}

bool CMoveCommand::Begin(CDecor& decor) {
    const int32_t version = decor.GetVersion();
    // Version 100 placed against the parent; later ones against the nearest
    // ancestor that passes its transform on.
    CDecor* reference = decor.GetParent();
    if (version != 100) {
        while (reference && !reference->IsPropagating()) reference = reference->GetParent();
    }
    CReference horizontal, vertical;
    if (reference) {
        int32_t width = 0, height = 0;
        reference->GetSize(width, height);
        horizontal = {double(width), -reference->GetOriginOffsetX()};
        vertical = {double(height), -reference->GetOriginOffsetY()};
    } else {
        const COffScreenSetting& screen = GetOffScreenSetting();
        horizontal = {double(screen.OffScreenWidth), 0};
        vertical = {double(screen.OffScreenHeight), 0};
    }
    m_startX = decor.GetX();
    m_startY = decor.GetY();

    const double originX = -decor.GetOriginOffsetX();
    const double originY = -decor.GetOriginOffsetY();
    CExtent ownX, ownY;
    if (m_all) {
        // The union comes mapped into the parent's space: measured from the
        // decor's position it is the subtree's own rectangle.
        CIntRect bounds;
        decor.UnionBounds(bounds);
        ownX = {m_startX - bounds.left, double(bounds.right - bounds.left)};
        ownY = {m_startY - bounds.top, double(bounds.bottom - bounds.top)};
    } else if (version >= 600) {
        CIntRect local;
        decor.GetLocalRect(local);
        ownX = {originX - local.left, double(local.right - local.left)};
        ownY = {originY - local.top, double(local.bottom - local.top)};
    } else {
        int32_t width = 0, height = 0;
        decor.GetSize(width, height);
        ownX = {originX, double(width)};
        ownY = {originY, double(height)};
    }
    m_targetX = AxisTarget(m_x, m_relativeX, m_startX, horizontal, ownX, version, kHorizontalWords, 224, 228);
    m_targetY = AxisTarget(m_y, m_relativeY, m_startY, vertical, ownY, version, kVerticalWords, 259, 263);
    // A value that is not a finite number is no position (it would turn
    // every later place and size of the decor into NaN).
    if (!std::isfinite(m_targetX)) CommandInternalError(kSourceMove, 228);
    if (!std::isfinite(m_targetY)) CommandInternalError(kSourceMove, 263);
    if (IsRunning()) WriteHeading(decor, m_targetX - m_startX, m_targetY - m_startY);
    return true;
}

void CMoveCommand::Step(CDecor& decor, uint32_t milliseconds) {
    AdvanceTween(milliseconds);
    decor.SetPosition(CurrentX(), CurrentY());
}
