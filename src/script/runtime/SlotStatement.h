#pragma once
// What a statement node of the compiler tells a compiled function body
// about itself, so that the body runs it over the call's slots without the
// host's dispatch: the assignment an expression statement makes, or the
// local a declaration makes.
#include "script/value/CVariant.h"

class CAssignExpr;
class CExprNode;
class CScriptHost;

class CSlotStatement {
public:
    virtual ~CSlotStatement() = default;
    // The assignment the statement evaluates for its effect; null when the
    // statement is no assignment.
    virtual const CAssignExpr* GetAssignment() const { return nullptr; }
    // Ends the run as the statement's own run ends it when its store left
    // the place without a value.
    [[noreturn]] virtual void FailEmptyStore() const = 0;

    // True for a declaration of a local.
    virtual bool IsDeclaration() const { return false; }
    // The declaration's initializer; null when it has none.
    virtual const CExprNode* GetInitializer() const { return nullptr; }
    // Declares the local with `value`, what the initializer gave (empty
    // without one), failing as the statement's own run fails.
    virtual void DeclareValue(CScriptHost& host, CVariant&& value) const {
        (void)host, (void)value;
    }
    // A declaration's compiled identity in its body's slot table (0: none),
    // its declared type (null: none) and whether it gives sizes.
    virtual uint64_t GetSlotEntry() const { return 0; }
    virtual const CTypeInfo* GetDeclaredType() const { return nullptr; }
    virtual bool HasDimensions() const { return false; }
    // The value a declaration of a struct without an initializer starts
    // with, made as the declaration makes it; false (nothing shown) where
    // the declaration would fail.
    virtual bool MakeFreshStruct(CScriptHost& host, CVariant& value) const {
        (void)host, (void)value;
        return false;
    }
};
