#pragma once
#include "core/CPath.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Source-file number of the animation definition reader's faults.
constexpr int kAnimationReaderFile = 20615;

// A picture of an animation and the point of it, in its pixels, that the
// decor places at its own position.
struct CAnimationImage {
    CPath path;
    int32_t originX = 0;
    int32_t originY = 0;
};

// One frame of an action: kind 1 shows an image, kind 2 shows nothing.
class CAnimationItem {
public:
    virtual ~CAnimationItem() = default;
    virtual int GetKind() const = 0;
    virtual std::unique_ptr<CAnimationItem> Clone() const = 0;
};

class CAnimationImageItem : public CAnimationItem {
public:
    CAnimationImageItem(std::string image, bool flipH, bool flipV)
        : image(std::move(image)), flipH(flipH), flipV(flipV) {}
    int GetKind() const override { return 1; }
    std::unique_ptr<CAnimationItem> Clone() const override { return std::make_unique<CAnimationImageItem>(*this); }

    std::string image; // the name of a CAnimationImage of the same definition
    bool flipH = false;
    bool flipV = false;
};

class CAnimationBlankItem : public CAnimationItem {
public:
    int GetKind() const override { return 2; }
    std::unique_ptr<CAnimationItem> Clone() const override { return std::make_unique<CAnimationBlankItem>(); }
};

// A named sequence of frames: the item shown is elapsed ms / interval.
struct CAnimationAction {
    bool repeat = false;
    double interval = 100.0; // milliseconds per item, at least 1
    std::vector<std::unique_ptr<CAnimationItem>> items;
};

// The pictures and actions of one animation definition file.
class CAnimationDefinition {
public:
    // Most items one action may hold; more is a damaged file, not a real
    // animation, and would only spend memory.
    static constexpr int32_t kMaxItems = 100000;

    // Empties both maps and reads the file. `version` is the compatibility
    // version of the first decor that uses it: below 500 "fps" intervals are
    // whole milliseconds. Every fault is a fatal box (one per fault).
    void Load(const CPath& path, int32_t version);
    // Reads a definition text; file names resolve against `folder`.
    void LoadText(const std::string& text, const std::string& folder, int32_t version);

    const CAnimationImage* FindImage(const std::string& name) const;
    const CAnimationAction* FindAction(const std::string& name) const;

    std::map<std::string, std::unique_ptr<CAnimationImage>> images;
    std::map<std::string, std::unique_ptr<CAnimationAction>> actions;
};

// The file name of an "image_serial" item: the pattern with its one integer
// conversion ("%d", "%Nd" or "%0Nd", N at most 2 digits; "%%" is a percent
// sign) replaced by `number`. False for any other pattern.
bool FormatSerialName(const std::string& pattern, int32_t number, std::string& name);
