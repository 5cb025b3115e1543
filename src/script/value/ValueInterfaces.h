#pragma once
#include <string>

class CVariant;
class CFunctionRef;

// A value with a text form: script values, commands, command templates.
class CPrintable {
public:
    virtual ~CPrintable() = default;
    virtual std::string ToText() const = 0;
};

// What a built-in's Call receives as its context: the receiving object for
// a method of a value, the expression environment for the core library.
class CBuiltinContext {
public:
    virtual ~CBuiltinContext() = default;
};

// A value that answers built-in methods (commands, decor handles and the
// containers). An unknown method name leaves `result` empty (code 0).
class CMethodTarget : public CBuiltinContext {
public:
    virtual void CallMethod(CVariant& result, const CFunctionRef& call) = 0;
};
