// Writes well-formed seed inputs for the fuzz targets into FOLDER/<target>/,
// so that each fuzzer starts from files its reader accepts whole: pictures
// made by our encoders (and a progressive JPEG made by the library), a
// TOKENSET image, a Config.ini text, sealed Share.dat files, three small
// movies made by our movie writers and the sounds in them, archives, stored
// values, raster fonts, wave files, sound sequences, the sample data's
// definition files and scripts, and text markup. Used by `make fuzz`.
#include "ArchivePacker.h"
#include "SynthWriters.h"
#include "platform/PlatformMovieWriter.h"
#include "core/CBinaryStream.h"
#include "core/CSystemConfig.h"
#include "core/CTokenStreamLexer.h"
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"
#include "script/runtime/ShareVariables.h"
#include "script/value/CBuiltinFunction.h"
#include "script/value/CVariant.h"
#include "graphics/text/RasterFontWriter.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

bool WriteDecorPsxSeed(const std::filesystem::path& root); // FuzzDecorPsxSeed.cpp
bool WriteModelSeeds(const std::filesystem::path& root);   // FuzzModelSeed.cpp
bool WritePlayStateSeeds(const std::filesystem::path& root); // FuzzPlayStateSeed.cpp
namespace {
bool Write(const std::filesystem::path& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(folder);
    std::FILE* file = std::fopen((folder / name).string().c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

CImage Picture(int width, int height, bool alpha) {
    CImage picture;
    (void)picture.Create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.GetRow(y)[x] = static_cast<uint32_t>(x * 37 + y * 11) * 0x010203u | (alpha ? (x * 16u) << 24 : 0xFF000000u);
    picture.SetAlphaSignificant(alpha);
    return picture;
}

// A small progressive JPEG straight from the library (our writer makes
// baseline files only).
std::vector<uint8_t> ProgressiveJpeg() {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 24;
    info.image_height = 16;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(24 * 3);
    while (info.next_scanline < info.image_height) {
        for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 5 + info.next_scanline * 9);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A file of the sample data, empty when it cannot be read.
std::vector<uint8_t> DataFile(const std::string& name) {
    std::ifstream in(std::string(QM_SOURCE_DIR) + "/data/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A RIFF wave of 16-bit mono PCM.
std::vector<uint8_t> Wave(uint32_t rate, uint32_t frames) {
    std::vector<uint8_t> out = Bytes("RIFF");
    Put(out, 36 + frames * 2, 4);
    for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
    Put(out, 16, 4), Put(out, 1, 2), Put(out, 1, 2), Put(out, rate, 4), Put(out, rate * 2, 4), Put(out, 2, 2);
    Put(out, 16, 2);
    for (char c : std::string("data")) out.push_back(static_cast<uint8_t>(c));
    Put(out, frames * 2, 4);
    for (uint32_t i = 0; i < frames; ++i) Put(out, (i * 397) & 0x3FFF, 2);
    return out;
}

// A 2 x 2 TGA, plain or run-length packed, 32 bits with alpha.
std::vector<uint8_t> Tga(bool packed) {
    std::vector<uint8_t> out = {0, 0, static_cast<uint8_t>(packed ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put(out, 2, 2), Put(out, 2, 2);
    out.push_back(32);
    out.push_back(0x28);
    if (packed) {
        out.push_back(0x81);
        Put(out, 0x80336699u, 4);
        out.push_back(0x01);
        Put(out, 0xFF102030u, 4), Put(out, 0x00000000u, 4);
    } else {
        for (uint32_t p : {0x80336699u, 0xFF102030u, 0x00000000u, 0xFFFFFFFFu}) Put(out, p, 4);
    }
    return out;
}

// A small raster font: one size, a few glyphs of each kind.
std::vector<uint8_t> RasterFont(bool proportional, uint8_t bits) {
    CRasterFontData font;
    font.proportional = proportional;
    font.bitsPerPixel = bits;
    font.strings = {"Seed", "Gothic", "", ""};
    CRasterSizeData size;
    size.size = 8;
    for (CRasterMetricBlock& block : size.blocks) {
        block.singleWidth = 4;
        block.doubleWidth = 8;
        block.ascent = 7;
        block.descent = 1;
        block.singleRatio = 0.5f;
        block.ascentRatio = 0.875f;
        block.descentRatio = 0.125f;
    }
    for (int code : {0x41, 0x61, 0xB1, 0x82A0, 0x889F}) {
        CRasterGlyphData glyph;
        glyph.code = code;
        glyph.width = code > 0xFF ? 8 : 4;
        glyph.ratio = glyph.width / 8.0f;
        for (int i = 0; i < glyph.width * 8; ++i) glyph.coverage.push_back(static_cast<uint8_t>(i * 29));
        size.glyphs.push_back(glyph);
    }
    font.sizes.push_back(size);
    return WriteRasterFont(font);
}

// The table the share-file target reads with (kept in step with it).
CScriptStruct ShareLayout() {
    CScriptStruct table;
    table.SetMemberInt("Count", 3);
    table.SetMemberString("Name", "abc");
    return table;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    bool ok = true;
    std::vector<uint8_t> bytes;
    for (const bool alpha : {false, true}) {
        ok &= EncodePng(Picture(13, 7, alpha), bytes) == 0 && Write(root / "png", alpha ? "alpha.png" : "plain.png", bytes);
        ok &= EncodeBmp(Picture(13, 7, alpha), bytes) == 0 && Write(root / "bmp", alpha ? "b.bmp" : "a.bmp", bytes);
    }
    ok &= EncodeJpeg(Picture(24, 16, false), 80, bytes) == 0 && Write(root / "jpeg", "baseline.jpg", bytes);
    ok &= Write(root / "jpeg", "progressive.jpg", ProgressiveJpeg());

    std::vector<CTokenRecord> records;
    int32_t errorLine = 0;
    ok &= TokenizeText("int a = 3;\r\nstring b = \"x\" + 'c';\r\nif (a >= 2.5) { b += a; }\r\n", false, records,
                       errorLine) == 0;
    ok &= Write(root / "token_set", "sample.tkn", BuildTokenSetImage(records));

    CSystemSettings settings;
    CSystemConfig::SetDefaults(settings, nullptr);
    const std::string text = CSystemConfig::FormatText(settings);
    ok &= Write(root / "config", "Config.ini", std::vector<uint8_t>(text.begin(), text.end()));

    // The share-file target takes a first byte that is odd for a whole file
    // and even for a plain body that it seals itself.
    CShareVariables variables;
    variables.table = ShareLayout();
    std::vector<uint8_t> file = BuildShareFile(variables);
    file.insert(file.begin(), 1);
    ok &= Write(root / "share_file", "sealed.dat", file);
    CBinaryStream plain(true);
    variables.Serialize(plain);
    std::vector<uint8_t> body = plain.Buffer();
    body.insert(body.begin(), 0);
    ok &= Write(root / "share_file", "body.dat", body);

    // Small movies for the movie readers: AVI (MJPEG, PCM), MPEG-1 (MP2) and
    // Ogg Theora with Vorbis.
    std::vector<std::vector<uint32_t>> frames;
    std::vector<CYuvFrame> yuv;
    for (int f = 0; f < 4; ++f) {
        frames.emplace_back(16 * 16, 0xFF000000u | static_cast<uint32_t>(f * 60) << 16 | 0x8040u);
        CYuvFrame frame;
        frame.width = frame.height = 16;
        frame.y.assign(256, static_cast<uint8_t>(40 + f * 40));
        frame.u.assign(64, 100);
        frame.v.assign(64, 150);
        yuv.push_back(std::move(frame));
    }
    std::vector<int16_t> tone(2 * 44100 / 10);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>((i % 100) * 300 - 15000);
    const std::string avi = EncodePlatformMovie("avi", 16, 16, 10, frames, &tone, 2, 44100);
    const std::string mpeg = EncodePlatformMovie("mpeg", 16, 16, 25, frames, &tone, 2, 44100);
    std::string ogv;
    ok &= EncodeOggTheora(yuv, CTheoraOptions{10, 1, 40, 2}, &tone, 2, 44100, ogv);
    ok &= !avi.empty() && Write(root / "movie_avi", "clip.avi", std::vector<uint8_t>(avi.begin(), avi.end()));
    ok &= !mpeg.empty() && Write(root / "movie_mpeg", "clip.mpg", std::vector<uint8_t>(mpeg.begin(), mpeg.end()));
    ok &= Write(root / "movie_theora", "clip.ogv", std::vector<uint8_t>(ogv.begin(), ogv.end()));

    // Mesh maps: the first byte leaves the grid free.
    const std::string map = std::string(1, '\0') + "map 3, 2 {(0,0)(4,-2)(0,0)(0,1)(-3,0)(+2,2)}\r\n";
    ok &= Write(root / "mesh_map", "stretch.txt", std::vector<uint8_t>(map.begin(), map.end()));
    // Scripts for the compiler and the runner: loops, recursion, strings,
    // containers, structs, named arguments and threads.
    const char* const scripts[] = {
        "#version 604\r\nmethod Main() { int $n = 0; while ($n < 100) { operate $n++; } }\r\n",
        "#version 604\r\nfunction int Fib(int $n) { if ($n < 2) return $n; return Fib($n - 1) + Fib($n - 2); }\r\n"
        "method Main() { int $r = Fib(10); }\r\n",
        "#version 604\r\nmethod Main() { string $s = \"\"; vector<int> $v; for (int $i = 0; $i < 20; $i++) "
        "{ operate $s += \"ab\"; operate $v.push_back($i); } }\r\n",
        "#version 604\r\nint $sum = 0;\r\nmethod Add(int $a = 0, int $b = 1) { operate $sum += $a + $b; }\r\n"
        "method Main() { for (int $i = 0; $i < 10; $i++) { call @Add(a = $i, b = 2); } }\r\n",
        "#version 604\r\nstruct Point { int $x = 0; int $y = 0; }\r\n"
        "method Main() { Point $p; vector<Point> $ps; operate $ps.push_back($p); operate $ps[0].x += 3; }\r\n",
    };
    int index = 0;
    for (const char* script : scripts) {
        const std::vector<uint8_t> bytes(script, script + std::strlen(script));
        const std::string name = "seed" + std::to_string(index++) + ".txt";
        ok &= Write(root / "script_compiler", name, bytes) && Write(root / "script_run", name, bytes);
    }
    ok &= WriteDecorPsxSeed(root);
    ok &= WriteModelSeeds(root);
    ok &= WritePlayStateSeeds(root);
    std::error_code copied;
    std::filesystem::create_directories(root / "psx", copied);
    ok &= std::filesystem::copy_file(root / "decor_psx" / "groups.psx", root / "psx" / "groups.psx",
                                     std::filesystem::copy_options::overwrite_existing, copied);

    // The sounds of the movies for the audio targets, and an Ogg Vorbis file.
    std::string ogg;
    ok &= EncodeOggVorbis(tone, 2, 44100, 0.3f, ogg);
    ok &= Write(root / "ogg", "tone.ogg", Bytes(ogg));
    ok &= Write(root / "ogg", "clip.ogv", Bytes(ogv));
    ok &= !avi.empty() && Write(root / "avi_audio", "clip.avi", Bytes(avi));
    ok &= !mpeg.empty() && Write(root / "mpeg_audio", "clip.mpg", Bytes(mpeg));
    ok &= Write(root / "wave", "short.wav", Wave(22050, 300)) && Write(root / "wave", "long.wav", Wave(8000, 20000));
    // The sequence target names its own 2.5 s "m.wav".
    ok &= Write(root / "sound_sequence", "loop.txt", Bytes("sound \"m.wav\"; jump 16000, 4000;\r\n"));
    ok &= Write(root / "sound_sequence", "once.txt", Bytes("sound \"m.wav\";"));

    ok &= Write(root / "tga", "plain.tga", Tga(false)) && Write(root / "tga", "packed.tga", Tga(true));
    ok &= Write(root / "raster_font", "fixed.rfn", RasterFont(false, 1)) &&
          Write(root / "raster_font", "proportional.rfn", RasterFont(true, 4));
    ok &= Write(root / "archive", "Script.dat",
                BuildArchive("Script.dat", {{"Main.txt", Bytes("method Main() { wait 10; }\r\n")},
                                            {"Big.txt", std::vector<uint8_t>(3000, 'a')}}));
    // Stored values: a string, then a table of an int and a string.
    CBinaryStream stored(true);
    CVariant word = MakeStringVariant("seed");
    word.Serialize(stored);
    ok &= Write(root / "variant_reader", "string.bin", stored.Buffer());
    CBinaryStream table(true);
    ShareLayout().Serialize(table);
    ok &= Write(root / "variant_reader", "table.bin", table.Buffer());

    // Table files: the sample's, and one of every kind of value, plain rows
    // and rows only the literal reader reads.
    ok &= Write(root / "table_file", "Live.csv", DataFile("ZELSysMain/Script/Demo/Live.csv"));
    ok &= Write(root / "table_file", "mixed.csv",
                Bytes("\"a\", 1, -2, 50%, 1.5, \"x\"\r\n\"b\", true, RGB(1, 2, 3), \"q\\\"r\" // note\r\n"
                      "\r\n  \"c\", 0.25%, red, \"\x95\\\"\r\n\"a\", 2"));

    // Definition files: the first byte picks the reader (1 rows, 3 an
    // animation, 4 text styles).
    auto withReader = [](uint8_t reader, std::vector<uint8_t> text) {
        text.insert(text.begin(), reader);
        return text;
    };
    ok &= Write(root / "definitions", "rows.def", withReader(1, Bytes("1, 2.5, \"a\", #FF8040\r\n3, 4, \"b\", 50%\r\n")));
    ok &= Write(root / "definitions", "anim.def", withReader(3, DataFile("Image/Title/Title.def")));
    ok &= Write(root / "definitions", "styles.def", withReader(4, DataFile("System/TextStyle.def")));
    // The game's definition files: the first byte picks the reader (0 the
    // entry files, 1 techs, 2 abilities).
    for (const char* name : {"Skill.txt", "Item.txt", "Country.txt", "Unit.txt", "BattleAI.txt"}) {
        ok &= Write(root / "game_definitions", name, withReader(0, DataFile(std::string("ZELGame/Define/") + name)));
    }
    ok &= Write(root / "game_definitions", "Tech.txt", withReader(1, DataFile("ZELGame/Define/Tech.txt")));
    ok &= Write(root / "game_definitions", "Ability.txt", withReader(2, DataFile("ZELGame/Define/Ability.txt")));
    // The episode file and the battle blocks it includes, each read alone.
    for (const char* name : {"Episode.txt", "EpisodeBattle.txt"}) {
        ok &= Write(root / "episode", name, DataFile(std::string("ZELGame/Define/") + name));
    }
    ok &= Write(root / "font_definitions", "Font.txt", DataFile("System/Font.txt"));
    ok &= Write(root / "setting", "Setting.txt", DataFile("System/Setting.txt"));
    ok &= Write(root / "data_def", "Data.def",
                Bytes("share int $Count = 3;\r\nshare string $Name = \"abc\";\r\nplay int $Seen[4];\r\n"));
    // What the fuzzer once found: dimensions whose product wrapped.
    ok &= Write(root / "data_def", "finding-dimensions.def",
                Bytes("share int $Big[30000][30000];\r\nplay int $Wrap[1048576][1048576][4096];\r\n"));
    ok &= Write(root / "balloon_padding", "BalloonPadding.def", DataFile("System/BalloonPadding.def"));
    // The wipe target reads a pattern, flags, picture sizes and then the
    // rectangles; a plain draw, and one with the extreme rectangles.
    ok &= Write(root / "wipe", "plain.bin", std::vector<uint8_t>{0, 0, 16, 8, 32, 24});
    ok &= Write(root / "wipe", "extreme.bin",
                std::vector<uint8_t>{39, 6, 16, 8, 32, 24, 0, 0, 0, 0x80, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                                     10, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF,
                                     0xFF, 0x7F});
    // Create commands: the first byte picks the command (0 CreateImage, 1
    // CreateColor, 7 CreateCopy).
    const std::pair<uint8_t, const char*> creates[] = {
        {0, "image = \"Image\\\\Pic.png\", source_x = -2147483648, source_w = 2147483647, source_h = 10"},
        {1, "w = 100, h = 50, color = #336699"},
        {7, "target = \"t\""},
    };
    index = 0;
    for (const auto& [command, keys] : creates) {
        std::vector<uint8_t> seed = Bytes(keys);
        seed.insert(seed.begin(), command);
        ok &= Write(root / "create_command", "create" + std::to_string(index++) + ".txt", seed);
    }
    for (const char* name : {"Demo/Kinds.txt", "Demo/Controls.txt", "Demo/Effects.txt", "Demo/MessageWindow.txt",
                             "Demo/Wipes.txt", "Demo/Log.txt"}) {
        const std::vector<uint8_t> script = DataFile(std::string("ZELSysMain/Script/") + name);
        ok &= !script.empty() && Write(root / "stage_script", std::filesystem::path(name).filename(), script);
    }
    // Story scripts, and the story definitions with the byte of their reader
    // (0 voices, 1 scopes, 2 styles, 3 sounds, 4 music, 5 characters, 6 windows,
    // 7 episodes, 8 to 12 the galleries, 13 to 16 the resource classes).
    for (const char* name : {"Ruins.txt", "Common.txt"})
        ok &= Write(root / "adv_script", name, DataFile(std::string("ZELGame/Story/") + name));
    ok &= Write(root / "flow", "Chapter1.txt", DataFile("ZELGame/Story/Flow/Chapter1.txt"));
    const std::pair<uint8_t, const char*> stories[] = {
        {0, "Voice.txt"},          {1, "Data.txt"},           {2, "Style.txt"},          {4, "ResourceBGM.txt"},
        {3, "ResourceSE.txt"},     {5, "Char.txt"},           {6, "Window.txt"},         {7, "Episode.txt"},
        {8, "GalleryGraphics.txt"}, {9, "GalleryMusic.txt"},  {10, "GalleryScene.txt"},  {11, "GalleryTrophy.txt"},
        {12, "GalleryItemMix.txt"}, {13, "ResourceBack.txt"}, {14, "ResourceSprite.txt"}, {15, "ResourceChar.txt"},
        {16, "ResourceFace.txt"}};
    for (const auto& [reader, name] : stories)
        ok &= Write(root / "story_definitions", name, withReader(reader, DataFile(std::string("ZELEvent/Define/") + name)));
    const char* const markups[] = {
        "ab,c.<BR>d<FONT size=24 color=#FF0000 rim=white rim_thick=2>e</FONT>",
        "漢字(かんじ)と<RUBY text=\"よ\">読</RUBY>み<WAIT time=300>、&<&&",
        "<B><I>x</I></B><SPACE size=8><INDENT>y<BR clear=1>z",
    };
    index = 0;
    for (const char* markup : markups)
        ok &= Write(root / "text_markup", "markup" + std::to_string(index++) + ".txt", Bytes(markup));
    return ok ? 0 : 1;
}
