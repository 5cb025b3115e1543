// Feeds arbitrary bytes to the readers of a stored play: the summary and the
// state block one after the other, then the cross-play collection. Reading
// must end in success or CException_IO; a crash, a sanitizer report, a box
// or any other exception is a finding.
#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/CShareCollection.h"
#include "game/campaign/PlayArchive.h"
#include "game/defs/CDefinitionDatabase.h"
#include "PlayStateWorld.h"

#include <cstddef>
#include <cstdint>
#include <vector>


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CShareCollection share;
    CPlayData play;
    play.NewGame(PlayStateWorld(), share);
    play.player.country = "a";
    std::vector<uint8_t> bytes(data, data + size);
    try {
        CBinaryStream stream(false, &bytes);
        SerializeSummary(stream, play);
        SerializeState(stream, play);
    } catch (const CException_IO&) {
    }
    try {
        CBinaryStream stream(false, &bytes);
        share.Serialize(stream);
    } catch (const CException_IO&) {
    }
    return 0;
}
