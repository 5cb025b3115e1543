#pragma once
#include "script/value/CVariant.h"

#include <string>
#include <vector>

// One call made from an expression: the name, its qualifier (empty when
// unqualified) and the evaluated argument values in order.
class CFunctionRef {
public:
    CFunctionRef() = default;
    explicit CFunctionRef(std::string name, std::string qualifier = std::string())
        : name(std::move(name)), qualifier(std::move(qualifier)) {}

    std::string name;
    std::string qualifier;
    std::vector<CVariant> arguments;
};
