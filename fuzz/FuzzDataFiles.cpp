// Feeds arbitrary text to the readers of the system's small data files:
// the font definitions of "System/Font.def" (QM_FUZZ_FONT_DEFINITIONS), the
// persistent declarations of "System/Data.def" (QM_FUZZ_DATA_DEF) and the
// frame size of "System/Setting.txt" (QM_FUZZ_SETTING). Every input is read
// or ends in the program's own error box; nothing else may happen.
#include "core/CException.h"
#include "core/ErrorBox.h"
#include "platform/PlatformMessageBox.h"

#if defined(QM_FUZZ_FONT_DEFINITIONS)
#include "graphics/text/CFontManager.h"
#include "text/fontdefs/FontDefinitionReader.h"
#elif defined(QM_FUZZ_DATA_DEF)
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/PersistentDeclarations.h"
#include "script/runtime/ShareVariables.h"
#else
#include "app/CGameApplication.h"
#endif

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetHeadless(true);
        SetMessageBoxResponder([](const CMessageBoxRequest&) { return static_cast<int>(kAnswerNo); });
#ifdef QM_FUZZ_DATA_DEF
        InstallScriptCompiler();
#endif
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
#if defined(QM_FUZZ_FONT_DEFINITIONS)
        LoadFontDefinitionText(text);
        ClearFontDefinitions();
#elif defined(QM_FUZZ_DATA_DEF)
        CPersistentDeclarations declarations;
        ReadPersistentDeclarations(declarations, text);
        CShareVariables variables;
        variables.Reset(declarations);
#else
        COffScreenSetting setting;
        ParseSettingText(setting, text);
#endif
    } catch (const CException&) {
        // A refused file: its box has been answered.
    }
    IsAborting = false;
    return 0;
}
