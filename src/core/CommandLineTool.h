#pragma once
// Shared by the command-line tools: "--help" answers with the usage on
// standard output, an option a tool does not know is a usage error, and no
// exception leaves main unreported.
#include "core/CException.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

// Exit status of a usage error in every tool.
constexpr int kToolUsageStatus = 2;

inline bool IsHelpOption(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }

// True when an argument asks for help; the usage is then printed on
// standard output.
inline bool AnswerHelp(int argc, char** argv, const char* usage) {
    for (int i = 1; i < argc; ++i) {
        if (IsHelpOption(argv[i])) {
            std::fputs(usage, stdout);
            return true;
        }
    }
    return false;
}

// Prints "NAME: WHAT" and the usage on standard error; the usage status.
inline int ToolUsageError(const char* name, const std::string& what, const char* usage) {
    std::fprintf(stderr, "%s: %s\n", name, what.c_str());
    std::fputs(usage, stderr);
    return kToolUsageStatus;
}

// Runs a tool's body, reporting every exception that leaves it as a
// failure (status 1) in the tool's name.
template <class Body>
int RunToolBody(const char* name, Body body) {
    try {
        return body();
    } catch (const CException_Abort&) {
        return 1; // its box is printed already
    } catch (const CException& failure) {
        std::string kind;
        failure.GetName(kind);
        std::fprintf(stderr, "%s: %s%s%s\n", name, kind.empty() ? "fault" : kind.c_str(),
                     failure.GetMessage().empty() ? "" : ": ", failure.GetMessage().c_str());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", name);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", name, failure.what());
    }
    return 1;
}
