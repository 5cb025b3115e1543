/*
 * Turns message boxes and script values into short strings that a test can compare. CBoxCodes
 * keeps its own responder in place for as long as it lives: the responder stores a code per box
 * and answers No, and Take joins the stored codes and empties the list. Describe goes down through
 * command parameters and vector elements by calling itself, so a nested value becomes one line.
 */
#include "stage/defs/DefsTestSupport.h"

#include "platform/PlatformMessageBox.h"

#include "script/value/CCommand.h"
#include "script/value/CVariant.h"
#include "script/value/ScriptContainers.h"

#include <cstdio>

namespace {
// "Code: ?-20570-803 [00000000]" gives "20570-803".
std::string CodeOf(const std::string& text) {
    const size_t code = text.find("Code: ");
    if (code == std::string::npos) return "?";
    const size_t first = text.find('-', code);
    // Searched from the dash, so the blank inside "Code: " is passed over. With no dash this
    // search finds nothing either, and the result is "?".
    const size_t end = text.find(' ', first);
    if (first == std::string::npos || end == std::string::npos) return "?";
    return text.substr(first + 1, end - first - 1);
}

std::string Number(double value) {
    char text[64];
    // Seventeen significant digits tell any two doubles apart: 1.5 stays "1.5", while 0.1 becomes
    // "0.10000000000000001".
    std::snprintf(text, sizeof(text), "%.17g", value);
    return text;
}
} // namespace

CBoxCodes::CBoxCodes() {
    SetMessageBoxResponder([this](const CMessageBoxRequest& request) {
        m_codes.push_back(CodeOf(request.text));
        return static_cast<int>(kAnswerNo);
    });
}

// The responder holds this object's address, so it has to go before m_codes does.
CBoxCodes::~CBoxCodes() { SetMessageBoxResponder(nullptr); }

std::string CBoxCodes::Take() {
    std::string joined;
    for (const std::string& code : m_codes) joined += (joined.empty() ? "" : " ") + code;
    m_codes.clear();
    return joined.empty() ? "ok" : joined;
}

std::string Describe(const CVariant& value) {
    switch (value.GetCode()) {
    case kTypeBool: return value.GetBool() ? "bool:true" : "bool:false";
    case kTypeInt: return "int:" + std::to_string(value.GetInt());
    case kTypeFloat: return "float:" + Number(value.GetFloat());
    case kTypePercent: return "percent:" + Number(value.GetFloat());
    case kTypeColor: {
        char text[16];
        std::snprintf(text, sizeof(text), "%08X", value.GetColor());
        return std::string("color:") + text;
    }
    case kTypeString: return "string:" + value.GetString();
    case kTypeCommand: {
        const CCommand& command = *value.GetCommand();
        std::string text = "command:" + command.GetName() + "(";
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
    default: return "type:" + std::to_string(value.GetCode());
    }
}

std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Each LF gets a CR, even one that has a CR already, so the input must not contain CR LF.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}
