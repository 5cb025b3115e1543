#include "ValueTestSupport.h"

#include "script/value/CFunctionRef.h"

CVariant CallOn(CVariant& self, const std::string& method, std::vector<CVariant> arguments) {
    CFunctionRef call(method);
    call.arguments = std::move(arguments);
    CVariant result;
    CMethodTarget* target = self.GetMethodTarget();
    EXPECT_NE(target, nullptr);
    if (target) target->CallMethod(result, call);
    return result;
}
