#pragma once
#include "platform/PlatformMessageBox.h"

#include <string>
#include <vector>

class CVariant;

// Records the codes ("20584-333") of every box shown while in scope; boxes
// are answered "No".
class CBoxCodes {
public:
    CBoxCodes();
    ~CBoxCodes();
    CBoxCodes(const CBoxCodes&) = delete;
    CBoxCodes& operator=(const CBoxCodes&) = delete;

    // "ok" when no box was shown, else the codes joined by blanks; clears.
    std::string Take();

private:
    std::vector<std::string> m_codes;
};

// A value as "int:5", "float:1.5", "percent:50", "color:FFF00000",
// "string:abc", "bool:true", "command:Move(x=int:10,y=int:20)",
// "vector{int:1,string:a}".
std::string Describe(const CVariant& value);
// The text with bare LF line ends turned into CR LF, as the tokenizer wants.
std::string WithCrLf(const std::string& text);
