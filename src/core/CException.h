#pragma once
#include <string>

// The engine's exceptions. Each carries a message (possibly empty) and names
// its class; CException_Abort ends the run after a fatal box was shown and is
// caught only by the main loop.
class CException {
public:
    explicit CException(std::string message = std::string()) : m_message(std::move(message)) {}
    virtual ~CException() = default;
    CException(const CException&) = default;
    CException& operator=(const CException&) = default;

    // Writes the class's name text into `name`; the base has none.
    virtual void GetName(std::string& name) const { name.clear(); }
    std::string GetMessage() const { return m_message; }

private:
    std::string m_message;
};

#define QM_DECLARE_EXCEPTION(Class, Name)                                     \
    class Class : public CException {                                         \
    public:                                                                   \
        explicit Class(std::string message = std::string())                   \
            : CException(std::move(message)) {}                               \
        void GetName(std::string& name) const override { name = Name; }      \
    }

QM_DECLARE_EXCEPTION(CException_Abort, "AbortException");
QM_DECLARE_EXCEPTION(CException_IO, "IOException");
QM_DECLARE_EXCEPTION(CException_Movie, "MovieException");
QM_DECLARE_EXCEPTION(CException_Operate, "OperateException");
QM_DECLARE_EXCEPTION(CException_Variant, "VariantException");

// Named in catch clauses only; they have no name of their own.
class CException_Sintax : public CException {
public:
    using CException::CException;
};
class CException_Script : public CException {
public:
    using CException::CException;
};

#undef QM_DECLARE_EXCEPTION
