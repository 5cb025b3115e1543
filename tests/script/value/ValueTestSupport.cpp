/*
 * Calls a script method on a value by name for the value tests, and registers an environment that
 * sets one base folder before the first test runs.
 */
#include "ValueTestSupport.h"

#include "core/BaseFolder.h"
#include "script/value/CFunctionRef.h"

namespace {
// Paths print their full text; every test resolves them in one base folder.
class CBaseFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override { SetBaseFolder("C:\\game\\"); }
};
// GoogleTest takes ownership of the environment, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const g_baseFolder =
    ::testing::AddGlobalTestEnvironment(new CBaseFolderEnvironment);
} // namespace

CVariant CallOn(CVariant& self, const std::string& method, std::vector<CVariant> arguments) {
    CFunctionRef call(method);
    call.arguments = std::move(arguments);
    CVariant result;
    CMethodTarget* target = self.GetMethodTarget();
    // A missing target fails the test without stopping it; the caller then gets a default value.
    EXPECT_NE(target, nullptr);
    if (target) target->CallMethod(result, call);
    return result;
}
