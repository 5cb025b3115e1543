// The engine's picture readers and writers checked against an independent
// implementation (PIL, driven by PilRoundTrip.cmake):
//   compare WORK  reads every fixture of WORK/manifest.txt with the engine's
//                 reader and compares it pixel for pixel with PIL's decoding;
//   write WORK    writes "out_*" files through the engine's encoders;
//   check WORK    compares PIL's decoding of those files with their sources.
// Prints every mismatch and exits 1 when there was one.
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Writing and checking happen in separate runs that each rebuild the source pictures from this
// size, so after a change here the output files must be written again before they are checked.
constexpr int kWidth = 37, kHeight = 23;
constexpr int kJpegQuality = 90;
// Largest channel difference of a quality-90 JPEG of the smooth picture from
// its source (lossy coding, not a decoder difference).
constexpr int kJpegLossTolerance = 12;

// Counts failures over the whole run; main turns it into the exit status, so a mismatch reported
// without going through Fail would not fail the run.
int g_failures = 0;

void Fail(const std::string& what) {
    std::fprintf(stderr, "FAIL %s\n", what.c_str());
    ++g_failures;
}

// Returns false only when the file cannot be opened; an empty file succeeds with no bytes, and its
// rejection is left to whoever parses it.
bool ReadFile(const std::string& path, Bytes& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    // If opening failed, the stream is already in a failed state and this write does nothing, so
    // the one test of the stream below covers both steps.
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// PIL's decoding: the size, then R, G, B, A bytes per pixel, as ARGB words.
bool ReadRgba(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels) {
    Bytes b;
    // The size test must come before the header words are read, because word() indexes without a
    // bound of its own.
    if (!ReadFile(path, b) || b.size() < 8) return false;
    auto word = [&](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; };
    width = static_cast<int>(word(0));
    height = static_cast<int>(word(4));
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // A negative side makes count a meaningless huge number, but it is rejected here before count
    // is used for allocation. The length must match exactly: 37 x 23 is 851 pixels, so 8 + 3404 =
    // 3412 bytes.
    if (width <= 0 || height <= 0 || b.size() != 8 + count * 4) return false;
    pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &b[8 + i * 4];
        // Reorders file bytes R, G, B, A into an ARGB word: 1, 2, 3, 4 becomes 0x04010203.
        pixels[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return true;
}

// Gives the largest single channel difference, not a sum. Starting at shift 16 leaves the alpha
// byte out; 0xFF102030 and 0x00102033 differ by 3 that way, but by 255 with alpha.
int ChannelDifference(uint32_t a, uint32_t b, bool alpha) {
    int most = 0;
    for (int shift = alpha ? 24 : 16; shift >= 0; shift -= 8)
        most = std::max(most, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
    return most;
}

// Compares a picture with reference pixels; `tolerance` 0 is pixel for pixel.
void ComparePixels(const std::string& name, const CImage& picture, int width, int height,
                   const std::vector<uint32_t>& want, bool alpha, int tolerance) {
    // Has to return on a size mismatch, since the loop below indexes the reference by its own
    // width and height.
    if (picture.GetWidth() != width || picture.GetHeight() != height) {
        Fail(name + ": size " + std::to_string(picture.GetWidth()) + "x" + std::to_string(picture.GetHeight()) +
             ", reference " + std::to_string(width) + "x" + std::to_string(height));
        return;
    }
    int worst = 0, differing = 0;
    std::string first;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t got = picture.GetRow(y)[x];
            const uint32_t ref = want[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            const int d = ChannelDifference(got, ref, alpha);
            worst = std::max(worst, d);
            // The increment runs only for pixels beyond the tolerance and compares the old count,
            // so each is counted but only the first is described.
            if (d > tolerance && differing++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, " first at (%d, %d): %08X, reference %08X", x, y, got, ref);
                first = text;
            }
        }
    if (differing > 0)
        Fail(name + ": " + std::to_string(differing) + " pixels differ by more than " + std::to_string(tolerance) +
             " (worst " + std::to_string(worst) + ")" + first);
}

bool Decode(const std::string& path, CImage& picture, int& code) {
    Bytes file;
    if (!ReadFile(path, file)) return false;
    // Takes what follows the last dot. Without a dot, rfind gives npos, which wraps to 0 after
    // adding 1, and the whole path is used as the extension.
    const std::string extension = path.substr(path.rfind('.') + 1);
    code = ReadImage(ImageFileKindFromExtension(extension), file.data(), file.size(), picture);
    return true;
}

void CompareFixtures(const std::string& work) {
    std::ifstream manifest(work + "/manifest.txt");
    std::string line;
    int count = 0;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string name;
        int alpha = 0, expected = 0;
        // Lines without a name and two numbers are skipped and not counted, which lets the
        // manifest hold blank lines.
        if (!(fields >> name >> alpha >> expected)) continue;
        ++count;
        CImage picture;
        int code = -1;
        if (!Decode(work + "/" + name, picture, code)) {
            Fail(name + ": not readable");
            continue;
        }
        if (code != expected) {
            Fail(name + ": reader code " + std::to_string(code) + ", expected " + std::to_string(expected));
            continue;
        }
        // A fixture that is expected to be refused is finished once its code matches; it needs no
        // reference file.
        if (expected != 0) continue;
        int width = 0, height = 0;
        std::vector<uint32_t> want;
        if (!ReadRgba(work + "/" + name + ".rgba", width, height, want)) {
            Fail(name + ": no reference pixels");
            continue;
        }
        // Both sides use libjpeg-turbo's default (integer) inverse DCT and
        // upsampling, so even JPEGs match exactly.
        ComparePixels(name, picture, width, height, want, alpha != 0, 0);
    }
    // A missing manifest simply yields no lines, so without this check the run would pass having
    // compared nothing.
    if (count == 0) Fail("no fixtures in " + work + "/manifest.txt");
}

// The writers' sources: every channel varies, alpha too when asked.
CImage Pattern(bool withAlpha) {
    CImage picture;
    (void)picture.Create(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Masking lets the gradients wrap, giving sharp jumps for the lossless formats: at x =
            // 36, y = 22 alpha is 682 & 255 = 170.
            const uint32_t a = withAlpha ? uint32_t((x * 11 + y * 13) & 255) : 255u;
            picture.GetRow(y)[x] = a << 24 | uint32_t((x * 7 + y * 3) & 255) << 16 | uint32_t((x * y + 40) & 255) << 8 |
                                   uint32_t((255 - x * 5 + y * 2) & 255);
        }
    picture.SetAlphaSignificant(withAlpha);
    return picture;
}

CImage Smooth() {
    CImage picture;
    (void)picture.Create(kWidth, kHeight);
    // No channel may wrap here, because a jump would raise the JPEG loss above its tolerance. At
    // 37 x 23 the maxima are 216, 220 and 232; a larger picture needs smaller factors.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            picture.GetRow(y)[x] = 0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 10) << 8 | uint32_t((x + y) * 4);
    return picture;
}

void WriteOutputs(const std::string& work) {
    struct Output {
        const char* name;
        // A plain function pointer, so the JPEG entry uses a lambda without captures to fix the
        // quality and fit the same signature.
        int (*encode)(const CImage&, Bytes&);
        CImage picture;
    };
    Output outputs[] = {
        {"out_alpha.png", &EncodePng, Pattern(true)},
        {"out_opaque.png", &EncodePng, Pattern(false)},
        {"out_opaque.bmp", &EncodeBmp, Pattern(false)},
        {"out_smooth.jpg", [](const CImage& p, Bytes& out) { return EncodeJpeg(p, kJpegQuality, out); }, Smooth()},
    };
    for (Output& o : outputs) {
        Bytes bytes;
        if (const int code = o.encode(o.picture, bytes); code != 0) {
            Fail(std::string(o.name) + ": encoder code " + std::to_string(code));
        } else if (!WriteFile(work + "/" + o.name, bytes)) {
            Fail(std::string(o.name) + ": not written");
        }
    }
}

// Needs both the files from the write step and PIL's ".rgba" decodings of them. The table must use
// the same source patterns as WriteOutputs, name by name.
void CheckOutputs(const std::string& work) {
    struct Check {
        const char* name;
        CImage source;
        bool alpha;
        int tolerance;
    };
    const Check checks[] = {
        {"out_alpha.png", Pattern(true), true, 0},
        {"out_opaque.png", Pattern(false), true, 0}, // written without alpha: PIL reads it opaque
        {"out_opaque.bmp", Pattern(false), false, 0},
        {"out_smooth.jpg", Smooth(), false, kJpegLossTolerance},
    };
    for (const Check& c : checks) {
        int width = 0, height = 0;
        std::vector<uint32_t> decoded;
        if (!ReadRgba(work + "/" + c.name + ".rgba", width, height, decoded)) {
            Fail(std::string(c.name) + ": PIL's decoding missing");
            continue;
        }
        ComparePixels(std::string(c.name) + " against its source", c.source, width, height, decoded, c.alpha,
                      c.tolerance);
        // The lossy file: PIL's decoding and ours must agree exactly.
        if (c.tolerance != 0) {
            // Comparing our decoding with PIL's at tolerance 0 separates the two causes of error:
            // the looser check above allows for encoding loss, this one allows for no decoder
            // difference.
            CImage ours;
            int code = -1;
            if (!Decode(work + "/" + c.name, ours, code) || code != 0) {
                Fail(std::string(c.name) + ": our reader refused it");
                continue;
            }
            ComparePixels(std::string(c.name) + " read by us", ours, width, height, decoded, false, 0);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pil_compare compare|write|check WORK\n");
        return 2;
    }
    const std::string command = argv[1], work = argv[2];
    if (command == "compare") {
        CompareFixtures(work);
    } else if (command == "write") {
        WriteOutputs(work);
    } else if (command == "check") {
        CheckOutputs(work);
    } else {
        std::fprintf(stderr, "pil_compare: unknown command %s\n", command.c_str());
        return 2;
    }
    // Exit status 1 means at least one mismatch, while 2 is kept for wrong usage, so the calling
    // script can tell them apart.
    return g_failures == 0 ? 0 : 1;
}
