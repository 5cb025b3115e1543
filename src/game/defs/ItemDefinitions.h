/*
 * Plain records for items and for recipes that turn two materials into an item, both stamped with
 * an ordinal when read.
 */
#pragma once
#include "core/CPath.h"
#include "script/value/CCommand.h"

#include <cstdint>
#include <string>
#include <vector>

struct CItemDefinition {
    std::string id;
    std::string name;
    std::string ruby;
    std::string base; // the item it takes over from ("元"); empty without one
    CPath icon;
    CPath image;
    CPath middleImage;
    CPath largeImage;
    CPath silhouette;
    std::vector<CCommand> effects; // at most five
    std::string summary;
    std::string explanation;
    std::string memo;
    // Negative means not given; the reader then takes the base item's price if there is one.
    int32_t price = -1;
    int32_t ordinal = 0;
};

struct CItemMixDefinition {
    std::string materials[2];
    std::string mixed;
    int32_t money = 0;
    int32_t trustA = 0;
    int32_t trustB = 0;
    int32_t ordinal = 0;
};
