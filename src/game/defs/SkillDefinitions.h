/*
 * Plain records for skills and attributes; an attribute's row and column index the rate grid, and
 * -1 keeps it out of that side.
 */
#pragma once
#include "core/CPath.h"

#include <cstdint>
#include <string>

struct CSkillDefinition {
    std::string id;
    std::string name;
    CPath icon;
    CPath image;
    int32_t ordinal = 0; // skills defined before this one
};

struct CAttributeDefinition {
    std::string id;
    std::string name;
    CPath listPicture;
    CPath piecePicture;
    CPath pieceNamePicture;
    CPath detailPicture;
    int32_t defenceColumn = -1; // -1: cannot defend
    int32_t attackRow = -1;     // -1: cannot attack
};
