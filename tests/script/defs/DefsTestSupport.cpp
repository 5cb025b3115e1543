/*
 * Turns a script value into one line of text with its type in front, so that tests can compare
 * whole values as strings. Commands and vectors describe their parts through the same function, so
 * nested values print in the same form as single ones.
 */
#include "script/defs/DefsTestSupport.h"

#include "script/value/CCommand.h"
#include "script/value/CVariant.h"
#include "script/value/ScriptContainers.h"

#include <cstdio>

namespace {
std::string Number(double value) {
    char text[64];
    // 17 digits are enough to tell any two doubles apart. %g drops trailing zeros, so 5.0 prints
    // as 5 and the type shows only in the prefix.
    std::snprintf(text, sizeof(text), "%.17g", value);
    return text;
}
} // namespace

std::string Describe(const CVariant& value) {
    switch (value.GetCode()) {
    case kTypeBool: return value.GetBool() ? "bool:true" : "bool:false";
    case kTypeInt: return "int:" + std::to_string(value.GetInt());
    case kTypeFloat: return "float:" + Number(value.GetFloat());
    case kTypePercent: return "percent:" + Number(value.GetFloat());
    case kTypeColor: {
        char text[16];
        // Eight hex digits with alpha first; leading zeros are kept, so clear prints as 00000000.
        std::snprintf(text, sizeof(text), "%08X", value.GetColor());
        return std::string("color:") + text;
    }
    case kTypeString: return "string:" + value.GetString();
    case kTypeCommand: {
        const CCommand& command = *value.GetCommand();
        std::string text = "command:" + command.GetName() + "(";
        // Parameters print in their stored order, and a repeated name prints twice:
        // Move(x=int:1,x=int:2).
        for (int32_t i = 0; i < command.GetParamCount(); ++i) {
            const CCommandParam& param = *command.GetParamAt(i);
            text += (i ? "," : "") + param.GetName() + "=" + Describe(*param.GetValue());
        }
        return text + ")";
    }
    case kTypeVector: {
        std::string text = "vector{";
        bool first = true;
        for (const auto& element : value.GetVector()->GetElements()) {
            text += (first ? "" : ",") + Describe(*element);
            first = false;
        }
        return text + "}";
    }
    // A type without a case still gives a text, so a test that meets one fails with its number.
    default: return "type:" + std::to_string(value.GetCode());
    }
}
