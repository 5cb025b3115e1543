/*
 * Round-trips a flow's saved state through its binary record and checks what survives.
 * MakeRunState builds a filled state, Bytes writes it and Read loads it back, both through the
 * same Serialize, whose direction is set by the stream's flag. The tests compare values and whole
 * byte vectors, change a copy to see that the source stays put, and feed in cut or overwritten
 * records, where failing with CException_IO is an accepted result.
 */
#include "FlowTestSupport.h"
#include "core/CBinaryStream.h"
#include "game/adventure/flow/CEpisodeFlowState.h"
#include "support/BoundedCost.h"
#include "support/HostileBytes.h"

#include <cstring>

namespace {

// A state as a flow leaves it after running two files: a method at node 7
// with a parameter and a block of locals, and the globals of both files.
CEpisodeFlowState MakeRunState() {
    CEpisodeFlowState state;
    state.frame.method = "Chapter";
    state.frame.position = 7;
    state.scopes.PushFunction();
    state.scopes.Declare("count", CTypedVariable(CTypeInfo(kTypeInt), MakeIntVariant(3)));
    // The block opens between the two declarations, so the record has to carry one variable from
    // before it and one from inside it.
    state.scopes.PushBlock(2);
    state.scopes.Declare("name", CTypedVariable(CTypeInfo(kTypeString), MakeStringVariant("Ruins")));
    CScriptStruct first;
    first.SetMemberInt("visits", 2);
    first.SetMemberString("last", "Letter");
    CScriptStruct second;
    second.SetMemberInt("turn", 9);
    state.store.Insert(CPath("ZELGame\\Story\\Flow\\Chapter1.txt"), first);
    // The upper-case extension matters: the round trip expects the whole key in lower case, ending
    // in extra.txt.
    state.store.Insert(CPath("ZELGame\\Story\\Flow\\Extra.TXT"), second);
    return state;
}

std::vector<uint8_t> Bytes(CEpisodeFlowState& state) {
    std::vector<uint8_t> bytes;
    CBinaryStream stream(true, &bytes);
    state.Serialize(stream);
    return bytes;
}

// Takes the bytes by value because the stream wants a pointer to a mutable vector; the caller's
// record stays usable for later comparisons.
void Read(CEpisodeFlowState& state, std::vector<uint8_t> bytes) {
    CBinaryStream stream(false, &bytes);
    state.Serialize(stream);
}

class FlowState : public CFlowTest {};

} // namespace

TEST_F(FlowState, RoundTripKeepsFrameScopesAndBothFiles) {
    CEpisodeFlowState state = MakeRunState();
    const std::vector<uint8_t> bytes = Bytes(state);
    CEpisodeFlowState back;
    Read(back, bytes);
    EXPECT_EQ(back.frame.method, "Chapter");
    EXPECT_EQ(back.frame.position, 7);
    ASSERT_NE(back.scopes.Find("name"), nullptr);
    EXPECT_EQ(back.scopes.Find("name")->GetValue().GetString(), "Ruins");
    EXPECT_EQ(back.scopes.Find("count")->GetValue().GetInt(), 3);
    // Two entries, by the lower-cased relative path.
    ASSERT_EQ(back.store.GetEntries().size(), 2u);
    EXPECT_TRUE(back.store.GetEntries().count("zelgame\\story\\flow\\chapter1.txt"));
    EXPECT_TRUE(back.store.GetEntries().count("zelgame\\story\\flow\\extra.txt"));
    EXPECT_EQ(back.store.Find(CPath("ZELGame\\Story\\Flow\\Chapter1.txt"))->Find("visits")->GetValue().GetInt(), 2);
    // Writing the loaded state again must give identical bytes, which also covers content that has
    // no expectation of its own.
    EXPECT_EQ(Bytes(back), bytes);
    // Version 99 reads the same way; 101 is refused with the record's message.
    std::vector<uint8_t> older = bytes;
    // Byte 0 holds the version, so changing it alone leaves the rest of the record as written.
    older[0] = 99;
    CEpisodeFlowState fromOlder;
    Read(fromOlder, older);
    EXPECT_EQ(Bytes(fromOlder), bytes);
    std::vector<uint8_t> newer = bytes;
    newer[0] = 101;
    CEpisodeFlowState refused;
    try {
        Read(refused, newer);
        ADD_FAILURE() << "version 101 was read";
    } catch (const CException_IO& failure) {
        EXPECT_EQ(failure.GetMessage(), "未対応のAdvDataバージョンです");
    }
}

TEST_F(FlowState, CopiesAreIndependent) {
    CEpisodeFlowState state = MakeRunState();
    CEpisodeFlowState copy(state);
    copy.store.Find(CPath("ZELGame\\Story\\Flow\\Chapter1.txt"))->Find("visits")->Value() = MakeIntVariant(40);
    copy.scopes.Find("count")->Value() = MakeIntVariant(-1);
    copy.frame.position = 0;
    EXPECT_EQ(state.store.Find(CPath("ZELGame\\Story\\Flow\\Chapter1.txt"))->Find("visits")->GetValue().GetInt(), 2);
    EXPECT_EQ(state.scopes.Find("count")->GetValue().GetInt(), 3);
    EXPECT_EQ(state.frame.position, 7);
    // Built empty first so that the next line runs operator= and not the copy constructor; the
    // copy's 40 must arrive, not the 2 of the first state.
    CEpisodeFlowState assigned;
    assigned = copy;
    EXPECT_EQ(assigned.store.Find(CPath("ZELGame\\Story\\Flow\\Chapter1.txt"))->Find("visits")->GetValue().GetInt(), 40);
}

TEST_F(FlowState, DamagedRecordsFailQuickly) {
    CEpisodeFlowState state = MakeRunState();
    const std::vector<uint8_t> bytes = Bytes(state);
    // Cut at every byte: each read fails with CException_IO.
    ExpectHostileBytes(bytes, [](std::vector<uint8_t> part) {
        CEpisodeFlowState back;
        try {
            Read(back, std::move(part));
        } catch (const CException_IO&) {
            return 1;
        }
        return 0;
    }, [] { return true; }, 0, 0);
    ExpectBoundedCost("huge counts", [&] {
        // Every 32-bit field in turn claims 2^31 - 1: a count that cannot
        // fit is refused before anything is made for it.
        for (size_t at = 4; at + 4 <= bytes.size(); ++at) {
            // A fresh copy each time keeps the damage to four bytes. Starting at 4 leaves the
            // version byte intact, so the read gets past that check.
            std::vector<uint8_t> hostile = bytes;
            const int32_t huge = INT32_MAX;
            std::memcpy(hostile.data() + at, &huge, 4);
            CEpisodeFlowState back;
            // Both outcomes pass here, a refusal and a completed read; what is bounded is the
            // cost.
            try {
                Read(back, hostile);
            } catch (const CException_IO&) {
            }
        }
        return 0;
    });
}
