// The decor a resource class builds.
#include "decor/kinds/CDecorColor.h"
#include "decor/kinds/CDecorFrame.h"
#include "decor/kinds/CDecorImage.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/CResourceClassRegistry.h"
#include "widget/CControl.h"

// Builds a new decor for one entry; the caller owns it. Kind() decides which downcast is valid, so
// it must agree with the entry's real type. Each decor starts with zeros as its first three
// arguments, and the anchors ox and oy are not applied here.
std::unique_ptr<CDecor> CResourceEntry::CreateDecor(bool markSeen, const CResourceClassRegistry& registry) const {
    switch (Kind()) {
    case kObject: {
        const auto& object = static_cast<const CResourceObject&>(*this);
        auto control = std::make_unique<CControl>(0, 0, 0, object.file, object.classCommand);
        // Its class lives in the class file's program, not in the programs of
        // the stage that shows it; the registry outlives every control.
        control->GetScriptHost().SetProgramTable(const_cast<CProgramTable*>(&registry.GetPrograms()));
        return control;
    }
    case kColor: {
        const auto& color = static_cast<const CResourceColor&>(*this);
        return std::make_unique<CDecorColor>(0, 0, 0, color.w, color.h, color.color, color.blend);
    }
    case kImage: {
        const auto& image = static_cast<const CResourceImage&>(*this);
        // Recorded only on request, so a caller can build the decor without marking the picture as
        // seen. Colors and objects have no picture and ignore the flag.
        if (markSeen) MarkGraphicsFileSeen(image.picture);
        auto decor = std::make_unique<CDecorImage>(0, 0, 0, image.picture, image.blend, image.bilinear);
        decor->SetStaticTint(image.staticBlend, image.staticColor);
        return decor;
    }
    case kFrame: {
        const auto& frame = static_cast<const CResourceFrame&>(*this);
        if (markSeen) MarkGraphicsFileSeen(frame.picture);
        // Only colour, thickness and style come from the entry; the other outline settings are the
        // same for every frame.
        COutlineSettings outline;
        outline.colour = frame.color;
        outline.thickness = frame.thick;
        outline.style = frame.shape;
        outline.partMask = 15;
        outline.blendMode = 1;
        outline.smooth = false;
        outline.adaptive = false;
        auto decor = std::make_unique<CDecorFrame>(0, 0, 0, frame.picture, frame.blend, frame.bilinear, outline);
        decor->SetStaticTint(frame.staticBlend, frame.staticColor);
        return decor;
    }
    // Any other kind yields null, which callers must expect.
    default: return nullptr;
    }
}
