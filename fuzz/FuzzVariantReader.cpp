// Feeds arbitrary bytes to the stored-form readers of script values. Every
// input must either read or end in CException_IO; anything else (a crash,
// a sanitizer report, another exception) is a finding.
#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "script/value/CLocalScopes.h"
#include "script/value/CStructTable.h"
#include "script/value/CVariant.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
template <class Read>
void Try(std::vector<uint8_t>& bytes, Read read) {
    CBinaryStream in(false, &bytes);
    try {
        read(in);
    } catch (const CException_IO&) {
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    Try(bytes, [](CBinaryStream& in) {
        CVariant value;
        value.Serialize(in);
        // What was read must print and store again without fault.
        (void)value.ToText();
        CBinaryStream out(true);
        value.Serialize(out);
    });
    Try(bytes, [](CBinaryStream& in) {
        CStructTable table;
        table.Serialize(in);
    });
    Try(bytes, [](CBinaryStream& in) {
        CLocalScopes scopes;
        scopes.SerializeFunctionScopes(in);
    });
    return 0;
}
