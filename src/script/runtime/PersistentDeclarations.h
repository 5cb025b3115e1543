#pragma once
#include "script/value/CTypeInfo.h"
#include "script/value/CVariant.h"

#include <string>
#include <vector>

class CLexer;
class CPath;
class CPersistentDeclarations;

// The readers a declaration needs from the script compiler: the rest of a
// type after its first word, the "[N]" dimensions after a name, and an
// initializer after "=", evaluated at once (false when it gives no value).
// The compiler installs them; until then plain type words, literal
// initializers and numeric dimensions are read by the reader itself.
struct CDeclarationParsers {
    CTypeInfo (*parseType)(CLexer& lexer, const std::string& firstWord) = nullptr;
    bool (*parseInitializer)(CLexer& lexer, CVariant& value) = nullptr;
};
void SetDeclarationParsers(const CDeclarationParsers& parsers);

// Reads "System/Data.def" (from the packed archive of its folder) into the
// share and play tables, after clearing both. A file that cannot be opened
// ends the run with the load error; a malformed declaration with its
// "Sintax Error" box alone, any other fault while reading with the "Script
// Error" box.
void LoadPersistentDeclarations(CPersistentDeclarations& declarations, const CPath& path);
// The same over a text already in memory.
void ReadPersistentDeclarations(CPersistentDeclarations& declarations, const std::string& text,
                                const std::string& file = "System\\Data.def");
