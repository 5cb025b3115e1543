// Any definition text is read or ends in an error box; nothing else may
// happen. The first byte picks the reader: literals, table rows, a value
// list, an animation definition or a text style file.
#include "core/CException.h"
#include "platform/PlatformMessageBox.h"
#include "script/value/CVariant.h"
#include "script/defs/CAnimationDefinition.h"
#include "script/defs/CDefTokenSource.h"
#include "script/defs/CTextStyleTable.h"
#include "script/defs/LiteralReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {
void ReadLiterals(CDefTokenSource& source, bool quoted, bool bare) {
    for (int i = 0; i < 64 && !source.Lexer().IsEnd(); ++i) {
        CVariant value;
        ReadLiteralValue(source.Lexer(), value, quoted, bare);
    }
}

void ReadRows(CDefTokenSource& source) {
    for (int i = 0; i < 64 && !source.Lexer().IsEnd(); ++i) {
        std::vector<std::unique_ptr<CVariant>> row;
        ReadValueRow(source, row);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetHeadless(true);
        SetMessageBoxResponder([](const CMessageBoxRequest&) { return static_cast<int>(kAnswerNo); });
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        CDefTokenSource source(text);
        switch (data[0] % 5) {
        case 0: ReadLiterals(source, data[0] & 0x10, data[0] & 0x20); break;
        case 1: ReadRows(source); break;
        case 3: {
            CAnimationDefinition definition;
            definition.LoadText(text, "Anim", data[0] & 0x40 ? 400 : 604);
            break;
        }
        case 4: {
            CTextStyleTable table;
            table.LoadText(text, "System");
            break;
        }
        default: {
            int32_t number = 0;
            CVariant any;
            std::string word;
            ReadValueList(source, {ListInt(number), ListAny(any), ListString(word)});
            break;
        }
        }
    } catch (const CException&) {
        // A refused text: its box has been answered.
    }
    return 0;
}
