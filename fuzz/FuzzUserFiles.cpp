// Feeds arbitrary bytes to one reader of the per-user and play files, chosen
// when the target is built (QM_USER_FILE): the key map, the read-text file,
// the share file, the play file (whole and its summary), the configuration
// text, the story record and the backlog. Every input must end in one of the
// reader's codes (or CException_IO where the reader throws); a crash, a
// sanitizer report, a box or any other exception is a finding.
#include "PlayStateWorld.h"
#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "game/campaign/CAdvData.h"
#include "game/campaign/CBackLog.h"
#include "game/campaign/CGameConfig.h"
#include "game/campaign/CKeyMap.h"
#include "game/campaign/CPlayRecord.h"
#include "game/campaign/CReadTextRecord.h"
#include "game/campaign/CShareData.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
#if QM_USER_FILE == 1
    CKeyMap map;
    (void)ReadKeyMapBytes(map, std::move(bytes));
#elif QM_USER_FILE == 2
    CReadTextRecord record;
    (void)ReadReadTextFile(record, std::move(bytes));
#elif QM_USER_FILE == 3
    CShareData share;
    share.Reset(nullptr, &PlayStateWorld());
    (void)ReadShareData(share, std::move(bytes));
#elif QM_USER_FILE == 4
    CShareData share;
    share.Reset(nullptr, &PlayStateWorld());
    const CStorySource source{&PlayStateWorld(), nullptr};
    CPlayRecord first, second;
    (void)ReadPlayFileBytes(&share, &source, first, bytes, &second);
    (void)ReadPlaySummaryBytes(first, &source, &share, std::move(bytes));
#elif QM_USER_FILE == 5
    CGameConfig config;
    const std::vector<std::string> units = {"a", "b"};
    ParseConfigIni(config, std::string(bytes.begin(), bytes.end()), &units);
#elif QM_USER_FILE == 6
    try {
        CAdvData adv;
        CBinaryStream stream(false, &bytes);
        adv.Serialize(stream);
    } catch (const CException_IO&) {
    }
#else
    try {
        CBackLog log;
        CBinaryStream stream(false, &bytes);
        log.Serialize(stream);
    } catch (const CException_IO&) {
    }
#endif
    return 0;
}
