/*
 * Checks how compiled scripts are stored, copied and shared, from single instructions up to whole
 * programs. A code block owns its instructions, a class owns its blocks, and a program table finds
 * programs by path, either its own or ones held in a shared cache that counts its holders. Copying
 * is deep at block and class level, whereas appending a block moves its instructions. The shared
 * cache lives longer than the tables and hosts, so the tests that use it must release, purge and
 * leave it empty for the next one.
 */
#include "RuntimeTestSupport.h"

#include "script/runtime/CProgramTable.h"

#include <random>
#include <string>
#include <vector>

TEST(CCodeBlock, InstructionsLabelsMovesAndCopies) {
    CCodeBlock block;
    block.AppendNode(std::make_unique<CWaitStepNode>(10));
    // The text becomes the operand of this instruction and is read back with GetOperand; SetLabel,
    // by contrast, names a position that FindLabel looks up.
    block.AppendLabeledNode("Menu/Icon", std::make_unique<CBreakNode>("pop"));
    block.AppendValue(MakeIntVariant(7), std::make_unique<CReturnNode>());
    block.SetLabel("top", 0);
    EXPECT_EQ(block.GetInstructionCount(), 3);
    // Reading at the count gives null, which lets a caller detect the end of the code, but a
    // negative index is fatal. Replacing is stricter and is fatal at both ends.
    EXPECT_EQ(block.GetInstruction(3), nullptr);
    EXPECT_EQ(block.GetInstruction(1)->GetOperand().GetString(), "Menu/Icon");
    EXPECT_EQ(block.GetInstruction(0)->GetOperand().GetString(), "");
    EXPECT_EQ(block.FindLabel("top"), 0);
    EXPECT_EQ(block.FindLabel("none"), -1);
    ExpectFatal([&] { (void)block.GetInstruction(-1); }, 20564, 159);
    ExpectFatal([&] { block.ReplaceInstruction(-1, std::make_unique<CReturnNode>()); }, 20564, 105);
    ExpectFatal([&] { block.ReplaceInstruction(3, std::make_unique<CReturnNode>()); }, 20564, 108);
    block.ReplaceInstruction(1, std::make_unique<CBlockNode>(0, false));
    EXPECT_EQ(block.GetInstruction(1)->GetNode()->ClassId(), kNodeJump);

    auto copy = std::make_unique<CCodeBlock>(block);
    // Different node addresses show that the copy owns its nodes, so either block can be changed
    // or deleted without the other.
    EXPECT_NE(copy->GetInstruction(0)->GetNode(), block.GetInstruction(0)->GetNode()); // cloned
    EXPECT_EQ(copy->GetInstruction(2)->GetOperand().GetInt(), 7);
    EXPECT_EQ(copy->FindLabel("top"), 0);

    CCodeBlock target;
    // The instructions change owner here, and the emptied source must no longer delete them.
    target.AppendBlock(*copy);
    EXPECT_EQ(copy->GetInstructionCount(), 0);
    copy.reset(); // deletes none of the moved instructions
    EXPECT_EQ(target.GetInstructionCount(), 3);
    EXPECT_EQ(target.GetInstruction(0)->GetNode()->ClassId(), kNodeWaitStep);
    target.RemoveLast();
    EXPECT_EQ(target.GetInstructionCount(), 2);

    CTypeInfo result;
    block.AddParameter("a", CTypeInfo(kTypeInt));
    block.AddParameter("b", CTypeInfo(kTypeVariant));
    block.SetResultType(CTypeInfo(kTypeString));
    // A variant parameter takes any of the types, here a decor, while the int parameter must
    // match. On success the declared result type is written to the first argument.
    block.CheckCallArgs(result, {CTypeInfo(kTypeInt), CTypeInfo(kTypeDecor)});
    EXPECT_EQ(result.GetCode(), kTypeString);
    EXPECT_THROW(block.CheckCallArgs(result, {CTypeInfo(kTypeFloat), CTypeInfo(kTypeInt)}), CException_Operate);
    EXPECT_THROW(block.CheckCallArgs(result, {CTypeInfo(kTypeInt)}), CException_Operate);
}

// Random appends, removals, replacements, block moves and copies against a
// plain list of what each position holds: instructions keep their place in
// memory while the block grows across its storage chunks, so an instruction
// handed out stays valid until it is removed or replaced.
TEST(CCodeBlock, StorageFollowsAReferenceListThroughRandomChanges) {
    // The fixed seed repeats the same changes on each run, so a failure can be reproduced.
    std::mt19937 random(96);
    for (int round = 0; round < 20; ++round) {
        CCodeBlock block;
        std::vector<int32_t> reference; // jump offset of each instruction
        std::vector<const CInstruction*> handed;
        int32_t next = 0;
        const auto offsetAt = [](const CCodeBlock& b, int32_t i) {
            // The cast holds because this test stores nothing but CBlockNode. With an absolute
            // jump, Target(0) gives back the stored number, which serves as the identity of the
            // instruction.
            return static_cast<const CBlockNode*>(b.GetInstruction(i)->GetNode())->Target(0);
        };
        for (int step = 0; step < 400; ++step) {
            const uint32_t what = random() % 10;
            // Six of ten draws append, so the block grows over the 400 steps. A removal or
            // replacement drawn while the list is empty does nothing.
            if (what < 6) {
                block.AppendLabeledNode(std::to_string(next), std::make_unique<CBlockNode>(next, false));
                reference.push_back(next++);
                handed.push_back(block.GetInstruction(block.GetInstructionCount() - 1));
            } else if (what == 6 && !reference.empty()) {
                block.RemoveLast();
                reference.pop_back();
                handed.pop_back();
            } else if (what == 7 && !reference.empty()) {
                const int32_t at = static_cast<int32_t>(random() % reference.size());
                block.ReplaceInstruction(at, std::make_unique<CBlockNode>(next, false));
                reference[static_cast<size_t>(at)] = next++;
                // The old address is void after a replacement, so the new one is noted; the
                // neighbours must keep theirs.
                handed[static_cast<size_t>(at)] = block.GetInstruction(at);
            } else if (what == 8) {
                CCodeBlock other;
                const int count = static_cast<int>(random() % 40);
                for (int i = 0; i < count; ++i) {
                    other.AppendLabeledNode(std::to_string(next), std::make_unique<CBlockNode>(next, false));
                    reference.push_back(next++);
                }
                block.AppendBlock(other);
                ASSERT_EQ(other.GetInstructionCount(), 0);
                // Addresses are taken after the move, counted from the end to keep the order: with
                // 3 moved and 10 in all, i runs 3, 2, 1 and reads 7, 8, 9.
                for (int i = count; i > 0; --i) handed.push_back(block.GetInstruction(block.GetInstructionCount() - i));
            } else if (what == 9) {
                const CCodeBlock copy(block);
                ASSERT_EQ(copy.GetInstructionCount(), block.GetInstructionCount());
                for (int32_t i = 0; i < copy.GetInstructionCount(); ++i) ASSERT_EQ(offsetAt(copy, i), reference[i]);
            }
            ASSERT_EQ(block.GetInstructionCount(), static_cast<int32_t>(reference.size()));
        }
        for (int32_t i = 0; i < block.GetInstructionCount(); ++i) {
            // Comparing addresses, not just contents, proves that growth never relocated an
            // instruction.
            EXPECT_EQ(block.GetInstruction(i), handed[static_cast<size_t>(i)]);
            EXPECT_EQ(offsetAt(block, i), reference[static_cast<size_t>(i)]);
            // A replaced instruction takes an empty operand; the others keep their label.
            const std::string& operand = block.GetInstruction(i)->GetOperand().GetString();
            EXPECT_TRUE(operand.empty() || operand == std::to_string(reference[static_cast<size_t>(i)]));
        }
        // A cleared block must be usable again, starting at index 0.
        block.Clear();
        EXPECT_EQ(block.GetInstructionCount(), 0);
        block.AppendNode(std::make_unique<CReturnNode>());
        EXPECT_EQ(block.GetInstruction(0)->GetNode()->ClassId(), kNodeReturn);
    }
}

TEST(CCodeBlock, CopiedMethodRunsLikeTheOriginal) {
    CTestHost host;
    host.Define("Script\\Main.txt", [&](CScriptProgram& p) {
        CCodeBlock& m = AddMethod(p, "Main");
        CBodyBuilder(m, true).Node(std::make_unique<CLogStep>(&host.log, "x", &host)).Wait(10).End();
        NameMapAt(p.GlobalClass().Methods(), "Copy") = std::make_unique<CCodeBlock>(m);
        p.GlobalClass().Methods().erase("Main"); // the copy must not depend on the original
    });
    host.Run("Copy");
    // The log step ran before the wait of 10, so an update of 20 adds no entry and lets the method
    // reach its end.
    host.Update(20);
    EXPECT_EQ(host.log, std::vector<std::string>({"x@0"}));
    EXPECT_TRUE(host.IsStopped());
}

TEST(CScriptClass, InheritanceCopiesAndMissingMethodsAreFatal) {
    CScriptClass base;
    CBodyBuilder(*(NameMapAt(base.Methods(), "Run") = std::make_unique<CCodeBlock>()), true).End();
    NameMapAt(base.Functions(), "f") = std::make_unique<CCodeBlock>();
    base.Members().SetMemberInt("x", 3);
    CScriptClass derived;
    // Assignment copies methods, functions and members; the function found in the copy is not the
    // base's own block, so the two classes do not share ownership.
    derived = base;
    EXPECT_TRUE(derived.HasFunction("Run"));
    EXPECT_FALSE(derived.HasFunction("f")); // functions are not event handlers
    EXPECT_NE(derived.FindFunction("f"), base.FindFunction("f"));
    EXPECT_EQ(derived.Members().Find("x")->GetValue().GetInt(), 3);
    EXPECT_NE(derived.GetMethodInstruction("Run", 0), nullptr);
    // A missing method is fatal instead of giving null, unlike an index past the end of a block.
    ExpectFatal([&] { (void)derived.GetMethodInstruction("Walk", 0); }, 20558, 48);
}

// The count tells three states apart: above 0 a program is held by that many users, 0 means
// released but still cached, and -1 means the key is not in the cache.
TEST(CProgramTable, KeysIgnoreLetterCaseAndSharedProgramsOutliveTables) {
    const CPath upper("Script\\Shared.TXT");
    const CPath lower("script\\shared.txt");
    const std::string key = ProgramKey(upper);
    CScriptProgram* shared = nullptr;
    {
        CProgramTable table;
        auto program = std::make_unique<CScriptProgram>();
        shared = program.get();
        // Added as shared, the program belongs to the cache, so the plain pointer stays valid
        // after the table is cleared and gone.
        table.Add(upper, std::move(program), true);
        EXPECT_EQ(table.Find(lower), shared);
        EXPECT_TRUE(IsProgramShared(lower));
        EXPECT_EQ(SharedCacheCount(key), 1);
        table.Clear();
        EXPECT_EQ(table.Find(upper), nullptr);
        EXPECT_EQ(SharedCacheCount(key), 0); // released, still cached
    }
    CTestHost host;
    // The path in other letter case finds the cached program and raises its count again, with no
    // new compile needed.
    EXPECT_EQ(host.GetProgramTable().AddShared(lower, host), shared);
    EXPECT_EQ(SharedCacheCount(key), 1);
    ExpectFatal([&] { SharedCacheShutdown(); }, 20560, 22); // still held at shutdown
    EXPECT_EQ(host.GetProgramTable().Find(upper), shared);

    // Adding over a shared entry releases its record first.
    host.GetProgramTable().Add(upper, std::make_unique<CScriptProgram>(), false);
    EXPECT_EQ(SharedCacheCount(key), 0);
    // Purging drops programs whose count is 0; this one was released by the Add above.
    SharedCachePurge();
    EXPECT_EQ(SharedCacheCount(key), -1);
    SharedCacheShutdown(); // nothing left: no box
    ExpectFatal([&] { SharedCacheRelease(key); }, 20560, 90);
    SharedCacheAdd(key, std::make_unique<CScriptProgram>());
    ExpectFatal([&] { SharedCacheAdd(key, std::make_unique<CScriptProgram>()); }, 20560, 59);
    SharedCacheRelease(key);
    // Adding counts as the first hold, so one release brings the count to 0 and a second is fatal.
    // This differs from releasing an unknown key, which has its own number.
    ExpectFatal([&] { SharedCacheRelease(key); }, 20560, 96);
    SharedCachePurge();
}

TEST(CScriptHost, SharedScriptsCompileOnce) {
    CTestHost first;
    first.m_shared = true;
    first.Define("Script\\Main.txt", [](CScriptProgram& p) { CBodyBuilder(AddMethod(p, "Main"), true).Wait(5).End(); });
    first.Run();
    CTestHost second;
    second.m_shared = true;
    second.Run(); // no builder: it must come from the cache
    EXPECT_EQ(first.compiles, 1);
    EXPECT_EQ(second.compiles, 0);
    EXPECT_EQ(first.GetProgramTable().Find(CPath("Script\\Main.txt")),
              second.GetProgramTable().Find(CPath("script\\main.txt")));
    // Both tables must let go before the purge: a program still held would survive it and make the
    // shutdown fatal.
    first.GetProgramTable().Clear();
    second.GetProgramTable().Clear();
    SharedCachePurge();
    SharedCacheShutdown();
}
