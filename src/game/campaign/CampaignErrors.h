#pragma once

// Source-file numbers of the campaign's faults: the play state and its
// rules, and the cross-play collection.
constexpr int kCampaignSource = 40041;
constexpr int kShareSource = 40203;

// The "Internal Error" box ("内部で不正な処理を行いました"). Never returns.
[[noreturn]] void CampaignFault(int sourceFile, int line);
// The "Sintax Error" box of bad effect data ("スクリプト解析中に不正な処理を行いました").
[[noreturn]] void CampaignSyntaxFault(int line);
