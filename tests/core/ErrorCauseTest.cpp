#include "core/ErrorCause.h"
#include "core/CException.h"
#include "core/ErrorBox.h"
#include "core/FileLoadError.h"
#include "core/NearestNames.h"
#include "platform/PlatformMessageBox.h"
#include "platform/PlatformText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NearestNames, OffersLikelySlipsNearestFirst) {
    const std::vector<std::string> accepted = {"$count", "$counter", "$amount", "$x", "Trace", "Transform",
                                               "Transit", "Assert"};
    struct Case {
        const char* name;
        std::vector<std::string> nearest;
    };
    const Case cases[] = {
        {"$cuont", {"$count"}},                         // a swap is one edit; $counter is three away
        {"$Count", {"$count", "$amount", "$counter"}},  // case does not count; then by distance and name
        {"Trase", {"Trace"}},
        {"Transfrom", {"Transform"}},
        {"Tran", {"Trace"}},
        {"Asserted", {"Assert"}},
        {"Xylophone", {}},     // too far from every name
        {"$y", {"$x"}},
        {"", {}},
        {"Zebra", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindNearestNames(c.name, accepted), c.nearest);
    }
    EXPECT_EQ(DescribeUnknownName("no variable named", "$cuont", accepted),
              "no variable named $cuont (nearest: $count)");
    EXPECT_EQ(DescribeUnknownName("no command named", "Zebra", accepted), "no command named Zebra");
    // Long names and many candidates stay cheap and bounded.
    const std::string huge(100000, 'a');
    EXPECT_TRUE(FindNearestNames(huge, {huge.substr(1)}).empty());
}

bool g_positionKnown = false;
bool FakeCompilePosition(CScriptPosition& position) {
    if (!g_positionKnown) return false;
    position.file = "Test\\Main.txt";
    position.line = 12;
    return true;
}

// Every fault box writes one cause line: the script position when one is
// known, the cause set before the box (or the box's own first line), and
// the box's code. The cause is used once.
TEST(ErrorCause, FaultBoxesCarryTheirCauseLine) {
    InstallErrorCauseReporting();
    SetCompilePositionProvider(&FakeCompilePosition);
    const MessageBoxResponder previous = SetMessageBoxResponder([](const CMessageBoxRequest&) { return kAnswerNo; });

    g_positionKnown = true;
    SetErrorCause("no variable named $cuont (nearest: $count)");
    testing::internal::CaptureStderr();
    EXPECT_THROW(ThrowFatalError(20569, 123, 0, "Sintax Error", "スクリプト解析中に不正な処理を行いました"),
                 CException_Abort);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("[cause] Test/Main.txt line 12: no variable named $cuont (nearest: $count) [code "),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("-20569-123 [00000000]]"), std::string::npos) << errors;
    EXPECT_TRUE(GetErrorCause().empty());

    // No cause and no position: the box's caption and first line stand in.
    g_positionKnown = false;
    testing::internal::CaptureStderr();
    EXPECT_THROW(ThrowLoadError(20100, 7, 2, "Image\\Missing.png"), CException_Abort);
    errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find(Cp932ToUtf8("[cause] Load Error: ファイルを開けません [code ")), std::string::npos) << errors;
    EXPECT_NE(errors.find("Image\\Missing.png"), std::string::npos) << errors;

    // A question or a notice is no fault: no cause line.
    testing::internal::CaptureStderr();
    (void)ShowPlatformMessageBox("終了確認", "終了しますか？", MessageBoxStyle::kYesNoWarning);
    (void)ShowPlatformMessageBox("バージョン情報", "text", MessageBoxStyle::kOkInfo);
    errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("[cause]"), std::string::npos) << errors;

    // A position kept from an unwound statement is used once.
    KeepFaultPosition({"Test\\Flow.txt", 4});
    testing::internal::CaptureStderr();
    (void)ShowPlatformMessageBox("予期せぬエラー", "OperateException", MessageBoxStyle::kOkStop);
    (void)ShowPlatformMessageBox("予期せぬエラー", "OperateException", MessageBoxStyle::kOkStop);
    errors = testing::internal::GetCapturedStderr();
    const size_t first = errors.find("[cause] Test/Flow.txt line 4: ");
    EXPECT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find("Test/Flow.txt", errors.find('\n', first)), std::string::npos) << errors;

    SetCompilePositionProvider(nullptr);
    (void)SetMessageBoxResponder(previous);
    (void)SetMessageBoxListener(nullptr);
    IsAborting = false;
}

} // namespace
