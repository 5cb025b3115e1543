/*
 * Gives the value tests short ways to build script values, to store them to bytes and load them
 * back, to call their methods by name and to check that an action ends in a given fatal box. The
 * container builders share one template that picks its calls by what the container offers. The
 * fatal check reads the boxes recorded while the action ran and then clears the global abort flag.
 */
#pragma once
#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "core/ErrorBox.h"
#include "script/value/CCommand.h"
#include "script/value/CDecorRef.h"
#include "script/value/CScriptStruct.h"
#include "script/value/CVariant.h"
#include "script/value/ScriptContainers.h"
#include "core/CPath.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs `action`, which must end in the fatal box of `source` and `line`
// with the given caption; a box from a wrapper may follow it.
template <class Action>
void ExpectFatal(Action action, int source, int line, const std::string& caption = "Internal Error") {
    // Must exist before the action runs, since the boxes shown by the action are read from it.
    CMessageBoxScript boxes;
    EXPECT_THROW(action(), CException_Abort);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Shown()[0].caption, caption);
    const std::string code = "-" + std::to_string(source) + "-" + std::to_string(line) + " [";
    EXPECT_NE(boxes.Shown()[0].text.find(code), std::string::npos) << boxes.Shown()[0].text;
    // The flag is global, so it is cleared for whatever runs next in this process.
    IsAborting = false;
}

inline CVariant Int(int32_t v) { return MakeIntVariant(v); }
inline CVariant Float(double v) { return MakeFloatVariant(v); }
inline CVariant Percent(double v) { return MakePercentVariant(v); }
inline CVariant Bool(bool v) { return MakeBoolVariant(v); }
inline CVariant Str(const std::string& v) { return MakeStringVariant(v); }

// A container value of ints, declared with the int element type.
template <class Container>
CVariant IntContainer(std::initializer_list<int32_t> values) {
    Container container{CTypeInfo(kTypeInt)};
    for (int32_t v : values) {
        // Having Insert for a single value marks the set; the other containers append, which keeps
        // the order of the given values.
        if constexpr (requires { container.Insert(CVariant()); }) container.Insert(Int(v));
        else container.PushBack(Int(v));
    }
    CVariant value;
    // The same test picks the setter: Insert means a set, PushFront a list, and a container with
    // neither is a vector.
    if constexpr (requires { container.Insert(CVariant()); }) value.SetSet(container, CTypeInfo());
    else if constexpr (requires { container.PushFront(CVariant()); }) value.SetList(container, CTypeInfo());
    else value.SetVector(container, CTypeInfo());
    return value;
}
inline CVariant IntVector(std::initializer_list<int32_t> v) { return IntContainer<CScriptVector>(v); }
inline CVariant IntList(std::initializer_list<int32_t> v) { return IntContainer<CScriptList>(v); }
inline CVariant IntSet(std::initializer_list<int32_t> v) { return IntContainer<CScriptSet>(v); }

inline CVariant PointStruct(int32_t x, int32_t y) {
    CScriptStruct s;
    s.SetMemberInt("x", x);
    s.SetMemberInt("y", y);
    CVariant value;
    value.SetStruct("Point", s);
    return value;
}

// Serialize serves both directions and the stream's first argument picks one: true here to write,
// false in Load to read.
inline std::vector<uint8_t> Store(CVariant value) {
    CBinaryStream out(true);
    value.Serialize(out);
    return out.Buffer();
}

inline CVariant Load(std::vector<uint8_t> bytes) {
    // The stream gets a pointer to the local bytes, which outlive it.
    CBinaryStream in(false, &bytes);
    CVariant value;
    value.Serialize(in);
    return value;
}

// Calls a built-in method on a value by name.
CVariant CallOn(CVariant& self, const std::string& method, std::vector<CVariant> arguments = {});
