/*
 * Draws the start-up check as a scrolling list of text lines and decides whether the run may use
 * sound. Run turns the gathered facts and the settings into lines, and each added line repaints
 * the whole canvas and passes it to the show callback. Pauses go through a second callback and
 * grow with the seriousness of the finding. Findings only produce text and waiting time; the
 * lasting result is the sound-available flag, which CheckSoundDevice sets on its own when this
 * screen is not used.
 */
#include "app/CCheckScreen.h"

#include "core/CSystemConfig.h"
#include "core/SjisString.h"
#include "sound/CSoundDevice.h"
#include "sound/script/CScriptSound.h"
#include "graphics/text/CGdiTextRenderer.h"

#include <algorithm>
#include <memory>

namespace {

constexpr uint32_t kBlack = 0xFF000000u;

constexpr int32_t kTextHeight = 16;

// The pixel word 0xAARRGGBB as the renderer's colour 0x00BBGGRR.
int32_t ColourRefOf(uint32_t pixel) {
    // Swaps red and blue and drops alpha: the error colour 0xFFFF4040 becomes 0x004040FF.
    return static_cast<int32_t>(((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF));
}

int32_t HeightOf(CCheckScreen::ELine kind) {
    // A heading takes 26 pixels, 8 of them blank space above its text; any other line takes 18.
    // Redraw measures and places lines with this same function, so the two passes agree.
    return CCheckScreen::kLineHeight + (kind == CCheckScreen::ELine::kHeading ? CCheckScreen::kHeadingSpace : 0);
}

// The kind of the mount that holds `path` (either separator): the drive
// with the longest root that starts it ("" when none).
std::string DriveKindOf(const CMachineFacts& facts, std::string path) {
    // Roots are compared with forward slashes, so a path written with backslashes has to be
    // converted first.
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string kind;
    size_t best = 0;
    for (const CMachineFacts::CDrive& drive : facts.drives) {
        const std::string& root = drive.root;
        // Keeps the longest matching root. For /mnt/cd/app, the root / matches with length 1 and
        // /mnt/cd then replaces it with length 7. A root of equal length also replaces the earlier
        // one, so the last of several mounts on one folder counts.
        if (root.empty() || path.compare(0, root.size(), root) != 0 || root.size() < best) continue;
        // The root has to end at a folder boundary: /mnt must not claim /mnt2/app. A root that
        // itself ends in a slash, such as /, already does.
        if (path.size() > root.size() && root.back() != '/' && path[root.size()] != '/') continue;
        best = root.size();
        kind = drive.kind;
    }
    return kind;
}

} // namespace

CCheckScreen::CCheckScreen(int32_t width, int32_t height, Show show, Pause pause)
    : m_show(std::move(show)), m_pause(std::move(pause)) {
    // A size of 0 or less, or a failed allocation, leaves the canvas empty. Lines, pauses and the
    // sound flag still work then; only drawing and the show callback are skipped.
    if (width > 0 && height > 0 && m_canvas.CreateFilled(width, height, kBlack) != 0) m_canvas = CImage();
}

void CCheckScreen::Add(ELine kind, const std::string& text) {
    m_lines.push_back({kind, text});
    Redraw();
}

void CCheckScreen::Wait(uint32_t ms) {
    // Counted even without a pause callback, so GetPausedMs tells what was asked for, not the time
    // that really passed.
    m_paused += ms;
    if (m_pause) m_pause(ms);
}

void CCheckScreen::Redraw() {
    if (!m_canvas.HasPixels()) return;
    const int32_t height = m_canvas.GetHeight();
    // From the last line back while the lines fit; older ones scroll off.
    int32_t sum = 0;
    m_firstVisible = 0;
    for (size_t i = m_lines.size(); i-- > 0;) {
        sum += HeightOf(m_lines[i].kind);
        // On a canvas 480 high, 26 normal lines take 468 pixels and a 27th would make 486. With 30
        // such lines the loop stops at index 3 and drawing starts at index 4. If even the newest
        // line is too tall, the index equals the line count and nothing is drawn.
        if (sum > height) {
            m_firstVisible = static_cast<int32_t>(i) + 1;
            break;
        }
    }
    m_canvas.FillRect(kBlack);
    // Each line by the text renderer in the Japanese gothic; its passes
    // leave alpha alone, so the canvas is made opaque again afterwards.
    CGdiTextRenderer renderer(0);
    renderer.height = kTextHeight;
    renderer.lineHeight = kLineHeight;
    int32_t y = 0;
    for (size_t i = static_cast<size_t>(m_firstVisible); i < m_lines.size(); ++i) {
        const CLine& line = m_lines[i];
        const bool heading = line.kind == ELine::kHeading;
        const uint32_t colour = line.kind == ELine::kError     ? 0xFFFF4040u
                                : line.kind == ELine::kWarning ? 0xFFFFFF80u
                                                               : 0xFFFFFFFFu;
        const int32_t top = y + (heading ? kHeadingSpace : 0);
        // An empty line draws nothing but still takes its height below; the blank heading in Run
        // uses this as a gap.
        if (!line.text.empty()) {
            renderer.text = line.text;
            renderer.textColor = ColourRefOf(colour);
            renderer.Draw(m_canvas, heading ? 4 : 24, top);
        }
        y += HeightOf(line.kind);
    }
    uint32_t* pixels = m_canvas.GetPixels();
    for (size_t i = 0; i < m_canvas.GetPixelCount(); ++i) pixels[i] |= 0xFF000000u;
    if (m_show) m_show(m_canvas);
}

// Each group adds its lines and ends with a short pause, longer ones following findings. With
// sound on, nothing to report and nothing scrolled off, the pauses add up to 700 ms: six groups
// and the closing one at 100 each.
void CCheckScreen::Run(const CMachineFacts& f, const CSystemSettings& s) {
    AddHeading("Please Wait ...");

    AddHeading("[CPU]");
    // Without CPUID the feature flags are not looked at, so a missing MMX is not reported a second
    // time.
    if (!f.cpuId) {
        AddWarningLine("警告: CPU情報を取得できません。旧式のCPUです。");
        AddNormalLine("      システムが正常に動作しない可能性があります。");
        Wait(1000);
    } else {
        if (!f.mmx) {
            AddWarningLine("警告: CPUがMMX拡張命令をサポートしていません。");
            AddWarningLine("      処理が著しく重くなる可能性があります。");
            Wait(1000);
        }
        std::string features;
        const std::pair<bool, const char*> kFeatures[] = {
            {f.sse2, "SSE2"}, {f.sse, "SSE"}, {f.mmx, "MMX"}, {f.amd3dNow, "3DNow!"}, {f.amd3dNowExt, "E3DNow!"}};
        for (const auto& [has, name] : kFeatures) {
            if (!has) continue;
            if (!features.empty()) features += ",";
            features += name;
        }
        // Gives for example "name (SSE2,SSE,MMX)"; the brackets are left out when no feature was
        // found.
        AddNormalLine(features.empty() ? f.cpuVendorName : f.cpuVendorName + " (" + features + ")");
    }
    Wait(100);

    AddHeading("[Memory]");
    AddNormalLine(FormatString("Total %4d MB", static_cast<int>(f.totalMB)));
    if (f.totalMB < 64u) {
        AddWarningLine("警告: 総メモリ容量が不足しています。");
        AddNormalLine("      プログラムを正常に動作させるには、少なくとも64MB以上のメモリが必要です。");
        Wait(1000);
    }
    AddNormalLine(FormatString("Free  %4d MB", static_cast<int>(f.freeMB)));
    if (f.freeMB < 32u) {
        AddWarningLine("警告: 空きメモリ容量が不足しています。");
        AddNormalLine("      プログラムを快適に動作させるには、少なくとも32MB以上の空きメモリ容量が必要です。");
        Wait(1000);
    }
    Wait(100);

    AddHeading("[OS]");
    AddNormalLine(f.osName.empty() ? std::string("不明") : f.osName);
    Wait(100);

    // The video and sound library the program runs on, and its video driver.
    AddHeading("[Display]");
    if (f.sdlVersion.empty()) {
        AddErrorLine("エラー: SDL2ライブラリが見つかりません。");
        AddNormalLine("        本プログラムの起動にはSDL2 (libsdl2) が必要です。");
        AddNormalLine("        パッケージマネージャでlibsdl2をインストールしてください。");
        Wait(3000);
    } else {
        AddNormalLine("SDL " + f.sdlVersion + " (" + (f.videoDriver.empty() ? std::string("不明") : f.videoDriver) + ")");
        Wait(100);
    }

    AddHeading("[Graphics]");
    if (!f.displayKnown) {
        AddErrorLine("エラー: ディスプレイの情報を取得できませんでした。");
        AddNormalLine("        X11またはWaylandのディスプレイに接続できるか確認してください。");
        Wait(3000);
    } else {
        AddNormalLine(FormatString("%d x %d (%d bpp)", f.desktopWidth, f.desktopHeight, f.desktopBpp));
        if (f.softwareRenderer) {
            AddWarningLine("警告: グラフィックアクセラレーションを使用できません。");
            AddWarningLine("      グラフィックドライバがハードウェア描画に対応していないか、");
            AddWarningLine("      ソフトウェア描画に設定されています。");
            AddWarningLine("      グラフィックの処理速度が著しく低下する可能性があります。");
            Wait(3000);
        }
        if (f.desktopBpp == 8) {
            AddWarningLine("警告: 画面モードが256色モードになっています。");
            AddNormalLine("      画面モードをハイカラーかフルカラーに変更してください。");
            Wait(1000);
        }
        Wait(100);
    }

    // The run's sound-available flag: set when the device started, cleared
    // when it did not or sound is off.
    m_soundAvailable = s.IsUseSound && f.soundStarted;
    // Set before the sound lines and outside their condition, so that the flag is also cleared
    // when sound is turned off in the settings.
    SetSoundAvailableFlag(m_soundAvailable ? 1 : 0);
    if (s.IsUseSound) {
        AddHeading("[Sound]");
        if (!f.soundStarted) {
            AddWarningLine("警告: オーディオデバイスを開けませんでした。サウンドは再生されません。");
            AddNormalLine("      サウンドサーバ(PulseAudio/PipeWire)とサウンドドライバが動作しているか確認してください。");
            Wait(3000);
        } else {
            // The program mixes in software by design: no warning about
            // acceleration. The mixer's lines are checked.
            bool mixerWarned = false;
            // The entries refer to the mixer lines inside f, which outlives this loop, and are not
            // copies.
            const struct {
                const CMachineFacts::CMixerLine& line;
                const char* name;
            } lines[] = {{f.master, "マスター"}, {f.wave, "Wave"}};
            for (const auto& [line, name] : lines) {
                std::string warning;
                // At most one warning per mixer line, the first that applies: unreadable, then
                // muted, then a volume below 5 percent. A muted line at volume 2 is reported as
                // muted only.
                if (!line.known) warning = FormatString("警告: %sサウンド情報を取得できません。", name);
                else if (!line.on) warning = FormatString("警告: %sサウンドがミュートに設定されています。", name);
                else if (line.volume < 5) warning = FormatString("警告: %sサウンドの音量が非常に小さく設定されています。", name);
                if (warning.empty()) continue;
                AddWarningLine(warning);
                mixerWarned = true;
            }
            if (mixerWarned) {
                AddNormalLine("      音楽は再生されますが、聞こえない可能性があります。");
                AddNormalLine("      オーディオミキサー(pavucontrol等)の音量とミュートを確認してください。");
                Wait(1000);
            } else {
                AddNormalLine("OK");
            }
            Wait(100);
        }
    }

    AddHeading("");
    // Collects whether any of the paired warnings below appeared, so that several of them share
    // one pause of 3 seconds instead of adding one each.
    bool warned = false;
    auto pair = [&](const char* first, const char* second) {
        AddWarningLine(first);
        AddWarningLine(second);
        warned = true;
    };
    if (!s.IsUseSound) pair("警告: サウンドを使用しないように設定されています。", "      サウンドの再生は行われません。");
    const std::string programDrive = DriveKindOf(f, f.modulePath);
    if (programDrive == "CDROM") {
        pair("警告: CD-ROM,DVD-ROMなどの読み取り専用ドライブからプログラムを起動しています。",
             "      ファイルの保存が行えない可能性があります。");
    } else if (programDrive == "REMOTE") {
        pair("警告: ネットワークを介してプログラムを起動しています。",
             "      システムが不安定になったり、パフォーマンスが低下する可能性があります。");
    }
    if (!s.IsUseMMX) pair("警告: MMX拡張命令を使用しないように設定されています。", "      パフォーマンスが著しく低下する可能性があります。");
    // The length is in bytes, and exactly 128 still passes. This branch has its own 3 second
    // pause, which replaces the shared one even if other warnings were given.
    if (f.baseFolder.size() > 128) {
        AddWarningLine("警告: ファイルパスが128文字を超えています。");
        AddWarningLine("      予期せぬエラーが発生する可能性があります。");
        AddWarningLine("      パスが短くなるようにフォルダ構成を整理してください。");
        Wait(3000);
    } else if (warned) {
        Wait(3000);
    }
    if (s.ScreenMode != 1) AddNormalLine("フルスクリーンモードに切り替えます。");
    Wait(100);
    // Lines have scrolled off the top, so the reader gets an extra second before the screen goes
    // away.
    if (m_firstVisible != 0) Wait(1000);
}

bool CheckSoundDevice(const CSystemSettings& settings) {
    // The shared device is not even asked for when sound is off. The null test has to stay first
    // in the condition below, since the other two calls go through the pointer.
    const CSoundDevice* device = settings.IsUseSound ? GetSharedSoundDevice() : nullptr;
    const bool available = device && device->GetCreationResult() == 0 && device->GetAudio();
    SetSoundAvailableFlag(available ? 1 : 0);
    return available;
}
