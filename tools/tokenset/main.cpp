// quenmarch-tokenset [--no-comments] [--symbol TEXT]... INPUT [OUTPUT]
//     Tokenizes INPUT (CP932 text) and writes OUTPUT (default: INPUT with the
//     extension ".tkn") through "OUTPUT.tmp" and a rename.
// quenmarch-tokenset --dump FILE
//     Prints the records of a token file, one "line kind text" per line.
// Exit status 0 on success, 1 on a tokenizer error, unreadable or damaged
// file, 2 on bad usage. Symbols on the command line are UTF-8.
#include "core/CTokenStreamLexer.h"
#include "core/CommandLineTool.h"
#include "core/TokenSet.h"
#include "platform/PlatformText.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
// Binary mode keeps the bytes as they are on disk, with no newline translation. An empty file
// reads as success with empty `bytes`.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file is normal here, so only bad(), a real read error, counts as
    // failure.
    return !in.bad();
}

// The new content is completed under a temporary name in the same folder before it takes the place
// of `path`, so a failed write leaves an earlier output as it was.
bool WriteSafely(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temporary = path + ".tmp";
    {
        // A failed open is not tested here: it makes the write fail too, and the check of `out`
        // below catches both. The inner scope closes the file before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Pushes buffered bytes out now, so that an error such as a full disk shows in `out`
        // before it is tested.
        out.flush();
        if (!out)
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

const char* const kUsage = "usage: quenmarch-tokenset [--no-comments] [--symbol TEXT]... INPUT [OUTPUT]\n"
                           "       quenmarch-tokenset --dump FILE\n"
                           "Exit status: 0 done, 1 a failure, 2 usage.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kToolUsageStatus;
}

int Dump(const std::string& path) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        std::fprintf(stderr, "%s: cannot read\n", path.c_str());
        return 1;
    }
    CTokenStreamLexer stream;
    const int code = LoadTokenSetFromMemory(stream, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (code != 0) {
        std::fprintf(stderr, "%s: damaged token file (code %d)\n", path.c_str(), code);
        return 1;
    }
    // The records hold CP932 text, which is converted to UTF-8 for printing.
    for (const CTokenRecord& record : stream.Records())
        std::printf("%d %d %s\n", record.line, record.code, Cp932ToUtf8(record.text).c_str());
    return 0;
}

int Run(int argc, char** argv) {
    if (AnswerHelp(argc, argv, kUsage)) return 0;
    std::vector<std::string> args(argv + 1, argv + argc);
    // Dumping is recognized only as the first of exactly two arguments. In any other position
    // `--dump` reaches the dash test in the loop and gives the usage text.
    if (args.size() == 2 && args[0] == "--dump")
        return Dump(args[1]);
    bool comments = true;
    std::vector<std::string> files;
    // Comes before the loop, so that each `--symbol` is added after the defaults are set up.
    InitDefaultTokenSet();
    // A `--symbol` with no text after it fails its own test, falls through to the dash test and
    // ends in usage.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--no-comments")
            comments = false;
        else if (args[i] == "--symbol" && i + 1 < args.size())
            AddSymbol(Utf8ToCp932(args[++i]));
        else if (!args[i].empty() && args[i][0] == '-')
            return Usage();
        else
            files.push_back(args[i]);
    }
    if (files.empty() || files.size() > 2)
        return Usage();
    // Only the last extension is replaced: "a.b.txt" gives "a.b.tkn".
    const std::string output =
        files.size() == 2 ? files[1] : std::filesystem::path(files[0]).replace_extension(".tkn").string();

    std::string text;
    if (!ReadWholeFile(files[0], text)) {
        std::fprintf(stderr, "%s: cannot read\n", files[0].c_str());
        return 1;
    }
    std::vector<CTokenRecord> records;
    int32_t errorLine = 0;
    // An error returns before WriteSafely is called, so bad input leaves an existing output
    // untouched.
    const int32_t code = TokenizeText(text, comments, records, errorLine);
    if (code != 0) {
        std::fprintf(stderr, "%s(%d): tokenizer error %d\n", files[0].c_str(), errorLine, code);
        return 1;
    }
    if (!WriteSafely(output, BuildTokenSetImage(records))) {
        std::fprintf(stderr, "%s: cannot write\n", output.c_str());
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    return RunToolBody("quenmarch-tokenset", [&] { return Run(argc, argv); });
}
