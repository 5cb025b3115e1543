// Feeds arbitrary bytes to the share-file reader. The first byte chooses
// between the bytes as a whole file and the bytes as a plain body that the
// harness seals with a valid head and check word, so that the fuzzer reaches
// the table reader behind the scrambling. Every input must give one of the
// reader's codes; a crash, a sanitizer report or an exception is a finding.
#include "script/runtime/ShareVariables.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
const CScriptStruct& Layout() {
    static const CScriptStruct layout = [] {
        CScriptStruct table;
        table.SetMemberInt("Count", 3);
        table.SetMemberString("Name", "abc");
        return table;
    }();
    return layout;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    if ((data[0] & 1) == 0) bytes = SealShareBody(bytes);
    CShareVariables variables;
    (void)ReadShareFile(variables, std::move(bytes), Layout());
    return 0;
}
