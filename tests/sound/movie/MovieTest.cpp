/*
 * Exercises the movie holder and its AVI, MPEG and Theora players from opening a file to drawing
 * its pictures. A test first writes a clip whose frames each have their own flat colour, then
 * opens it, moves time on and asks for the frame. Time comes from two places: Wait moves the
 * injected clock for movies without sound, and Pull takes samples from the offline device for
 * movies whose sound track is the clock. The frame number a player reports and the frame its
 * picture shows are checked apart, because a player may report the due frame while its picture
 * still lags. The later tests compare the YUV conversion paths with each other and feed the
 * players damaged files.
 */
#include "MovieTestSupport.h"
#include "SynthClips.h"
#include "core/CException.h"
#include "core/Rect.h"
#include "platform/PlatformMovieVideo.h"
#include "sound/CSoundVoice.h"
#include "sound/movie/CMovie.h"
#include "sound/movie/CTheoraMoviePlayer.h"
#include "sound/movie/MoviePlayers.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <cstring>

// Movies on the offline sound device and the injected clock: the clips are
// written by our own encoders at the start of each test.
class CMovieTest : public CSoundTest {
protected:
    // The tone is made as long as the pictures, so sound and film end together: 25 frames at 25 a
    // second give 1000 ms. A failed ASSERT in here leaves only this helper, and the test goes on
    // without its clip.
    void WriteAvi(const std::string& name, int frames, bool sound, int fps = 25) {
        const std::vector<int16_t> tone = ClipTone(frames * 1000 / fps, 44100);
        const std::string bytes =
            EncodePlatformMovie("avi", 32, 32, fps, ClipFrames(frames, 32, 32), sound ? &tone : nullptr, 2, 44100);
        ASSERT_FALSE(bytes.empty());
        WriteNative(name, bytes);
    }
    // The rate is fixed at 25 a second, hence 40 ms of tone for each frame.
    void WriteMpeg(const std::string& name, int frames, bool sound) {
        const std::vector<int16_t> tone = ClipTone(frames * 40, 44100);
        const std::string bytes =
            EncodePlatformMovie("mpeg", 32, 32, 25, ClipFrames(frames, 32, 32), sound ? &tone : nullptr, 2, 44100);
        ASSERT_FALSE(bytes.empty());
        WriteNative(name, bytes);
    }
    // The frame the player's picture shows.
    static int Shown(CMoviePlayerBase& player) {
        // One pixel is enough because a clip's frame is a single colour. The middle is taken, away
        // from the borders. Without a picture the answer is -1, which no frame number equals.
        CImage* image = player.GetImage();
        return image && image->HasPixels() ? FrameOfColour(image->GetRow(image->GetHeight() / 2)[image->GetWidth() / 2]) : -1;
    }
    // Moves the clock only. Nothing is pulled from the device, so a movie that follows its sound
    // track does not advance by this.
    void Wait(uint32_t ms) { SetNowMs(NowMs() + ms); }
};

TEST_F(CMovieTest, HolderAndFactory) {
    // Before a player is chosen the holder still answers every query, with fixed values instead of
    // a failure.
    CMovie movie;
    EXPECT_EQ(movie.GetKind(), kMovieKindNull);
    EXPECT_EQ(movie.GetLength(), -1);
    EXPECT_EQ(movie.GetImage(), nullptr);
    EXPECT_EQ(movie.GetVolume(), -10000);
    struct CCase {
        const char* path;
        int32_t type;
        int result;
        int32_t kind;
    };
    // The rows run on one holder, so their order counts. Type 2 goes by the extension in either
    // case, while 3 and 4 set the kind whatever the extension says. The two rows that expect -1
    // also expect the kind of the row before them: "a.mkv" leaves Theora in place, and "a.avi"
    // with type 5 leaves AVI.
    const CCase cases[] = {{"a.avi", 2, 0, kMovieKindAvi},  {"a.MPG", 2, 0, kMovieKindMpeg},
                           {"a.ogv", 2, 0, kMovieKindTheora}, {"a.mkv", 2, -1, kMovieKindTheora},
                           {"a.ogv", 3, 0, kMovieKindMpeg}, {"a.mpg", 4, 0, kMovieKindAvi},
                           {"a.avi", 5, -1, kMovieKindAvi}, {"a.avi", 9, 0, kMovieKindAvi},
                           {"a.avi", 1, 0, kMovieKindNull}};
    for (const CCase& c : cases) {
        EXPECT_EQ(movie.CreatePlayer(c.path, c.type), c.result) << c.path << " " << c.type;
        EXPECT_EQ(movie.GetKind(), c.kind) << c.path << " " << c.type;
    }
    CAviMoviePlayer avi;
    EXPECT_EQ(avi.SetLoop(false), 1);
    EXPECT_EQ(avi.SetLoop(true), 0);
    // An AVI open that fails throws, whether the path is empty, has the wrong extension or names
    // no file.
    EXPECT_THROW(avi.Open(""), CException_Movie);
    EXPECT_THROW(avi.Open("a.mpg"), CException_Movie);
    EXPECT_THROW(avi.Open("missing.avi"), CException_Movie);
    // The MPEG player answers with a code where the AVI player throws: 1 for an empty path, and 1
    // for playing with nothing open.
    CMpegMoviePlayer mpeg;
    EXPECT_EQ(mpeg.Open(""), 1);
    EXPECT_EQ(mpeg.Play(), 1);
}

TEST_F(CMovieTest, AviOnTheStopwatch) {
    // Without a sound track the position follows the injected clock. At 25 frames a second a frame
    // lasts 40 ms, so 100 frames make 4000 ms and the frame is the position divided by 40.
    WriteAvi("clip.avi", 100, false);
    CAviMoviePlayer player;
    ASSERT_EQ(player.Open("clip.avi"), 0);
    EXPECT_FALSE(player.HasAudio());
    EXPECT_EQ(player.GetLength(), 4000);
    EXPECT_EQ(player.GetFrameRate(), 25);
    int w = 0, h = 0;
    player.GetSize(w, h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    player.Play();
    EXPECT_EQ(player.UpdateFrame(), 0);
    EXPECT_EQ(Shown(player), 0);
    // 1000 / 40 = 25. The 24 frames between are passed over, yet the picture has to be the right
    // one.
    Wait(1000);
    EXPECT_EQ(player.UpdateFrame(), 25);
    EXPECT_EQ(Shown(player), 25);
    // The same time again decodes nothing.
    const int decodes = player.GetDecodeCount();
    EXPECT_EQ(player.UpdateFrame(), 25);
    EXPECT_EQ(player.GetDecodeCount(), decodes);
    // Paused for 5 s: the position goes on from where it was held.
    Wait(200);
    // The position is held at 1000 + 200 = 1200 ms.
    player.Pause();
    Wait(5000);
    player.Resume();
    EXPECT_EQ(player.GetPosition(), 1200);
    // 1200 + 1000 = 2200 ms, and 2200 / 40 = 55. Had the pause counted, the clip would be over by
    // now.
    Wait(1000);
    EXPECT_EQ(player.UpdateFrame(), 55);
    EXPECT_EQ(Shown(player), 55);
    // Backwards by seeking.
    player.Seek(400);
    EXPECT_EQ(player.UpdateFrame(), 10);
    EXPECT_EQ(Shown(player), 10);
    // 400 + 10000 ms lies far past the end, so playing stops and the index stays at the last
    // frame, 99, instead of running on to 260.
    Wait(10000);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.GetFrameIndex(), 99);
    // A seek back into the clip is enough to make it play again, with no new call of Play.
    player.Seek(3000);
    EXPECT_EQ(player.GetPosition(), 3000);
    EXPECT_TRUE(player.IsPlaying());

    // Looping wraps the position and the frame index with it.
    player.SetLoop(true);
    player.Play();
    // Play began again at 0 rather than at the 3000 ms of the seek: 5000 mod 4000 is 1000 ms,
    // frame 25. Going on from 3000 would have wrapped to 0.
    Wait(4000 + 1000);
    EXPECT_EQ(player.GetPosition(), 1000);
    EXPECT_EQ(player.UpdateFrame(), 25);
    EXPECT_TRUE(player.IsPlaying());
}

TEST_F(CMovieTest, AviWithoutRealTimeAndDrawing) {
    WriteAvi("clip.avi", 50, false);
    CAviMoviePlayer player;
    // With real time off the injected clock has no say and only AddTime moves the position, so the
    // second waited below still leaves frame 0.
    player.SetRealTime(false);
    ASSERT_EQ(player.Open("clip.avi"), 0);
    player.Play();
    Wait(1000);
    EXPECT_EQ(player.UpdateFrame(), 0);
    player.AddTime(400);
    EXPECT_EQ(player.UpdateFrame(), 10);
    player.Pause();
    // Time added during a pause is dropped, not saved up, and the position stays at 400.
    player.AddTime(400);
    EXPECT_EQ(player.GetPosition(), 400);

    CImage target;
    ASSERT_EQ(target.CreateFilled(64, 64, 0xFF000000u), 0);
    // The clip rectangle starts at column and row 40, so the black pixel at (10, 10) has to
    // survive the drawing.
    const CIntRect miss{40, 40, 60, 60};
    player.DrawTo(target, 0, 0, -1, -1, &miss);
    EXPECT_EQ(target.GetRow(10)[10], 0xFF000000u);
    // The picture covers columns 8 to 39 and the clip ends before column 16, so only columns 8 to
    // 15 are painted. Column 10 of row 20 shows the movie, column 20 is cut off by the clip, and
    // row 4 lies above the picture.
    const CIntRect half{0, 0, 16, 64};
    player.DrawTo(target, 8, 8, 32, 32, &half);
    EXPECT_EQ(FrameOfColour(target.GetRow(20)[10]), 10);
    EXPECT_EQ(target.GetRow(20)[20], 0xFF000000u);
    EXPECT_EQ(target.GetRow(4)[10], 0xFF000000u);
    // Scaled to twice the size.
    player.DrawTo(target, 0, 0, 64, 64, nullptr);
    EXPECT_EQ(FrameOfColour(target.GetRow(63)[63]), 10);
}

TEST_F(CMovieTest, AviSoundTrackEndsTheMovie) {
    WriteAvi("clip.avi", 25, true);
    CAviMoviePlayer player;
    ASSERT_EQ(player.Open("clip.avi"), 0);
    ASSERT_TRUE(player.HasAudio());
    EXPECT_EQ(player.GetLength(), 1000);
    // Volumes are in hundredths of a decibel; -602 is half the amplitude, as 2000 log10(0.5) =
    // -602.06.
    player.SetVolume(-602);
    EXPECT_EQ(player.GetVolume(), -602);
    player.SetMute(true);
    EXPECT_TRUE(player.IsMuted());
    player.SetMute(false);
    player.Play();
    // The device takes 48 samples for each millisecond, so this is 500 ms of sound. The clock is
    // not moved at all: the sound track alone carries the position. 500 / 40 is 12.5, hence frame
    // 12 with one to spare.
    Pull(48 * 500);
    EXPECT_NEAR(player.GetPosition(), 500, 20);
    EXPECT_NEAR(player.UpdateFrame(), 12, 1);
    // 500 + 700 = 1200 ms, past the 1000 ms of the track, so the movie ends with its sound.
    Pull(48 * 700);
    EXPECT_FALSE(player.IsPlaying());
}

TEST_F(CMovieTest, MpegProgramStream) {
    // 50 frames of 40 ms, 2000 ms in all, with sound.
    WriteMpeg("clip.mpg", 50, true);
    CMovie movie;
    ASSERT_EQ(movie.CreatePlayer("clip.mpg", 2), 0);
    ASSERT_EQ(movie.Open("clip.mpg"), 0);
    EXPECT_TRUE(movie.HasAudio());
    EXPECT_EQ(movie.GetKind(), kMovieKindMpeg);
    EXPECT_EQ(movie.GetFrameRate(), 25);
    EXPECT_EQ(movie.GetLength(), 2000);
    EXPECT_EQ(movie.UpdateFrame(), -1); // not playing
    // The codes tell the states apart: Pause gives 2 before playing has begun and 3 when already
    // paused, and Resume gives 3 while the movie is running. A call that changes the state gives
    // 0.
    EXPECT_EQ(movie.Pause(), 2);
    EXPECT_EQ(movie.Play(), 0);
    EXPECT_EQ(movie.Resume(), 3);
    // The MPEG player reports no frame numbers. Even while it plays the index is -1, so the test
    // has to read the frame from the picture's colour.
    EXPECT_EQ(movie.GetFrameIndex(), -1);
    // 600 ms of sound at 40 ms a frame is frame 15.
    Pull(48 * 600);
    EXPECT_EQ(movie.UpdateFrame(), -1);
    EXPECT_NEAR(Shown(movie), 15, 1);
    EXPECT_EQ(movie.Pause(), 0);
    EXPECT_EQ(movie.Pause(), 3);
    EXPECT_EQ(movie.Resume(), 0);
    EXPECT_TRUE(movie.IsPlaying());
    // With the 600 ms from before this makes 2200 ms, past the end. The first Stop is still
    // accepted after the movie has run out; the next one finds nothing to stop and gives 2.
    Pull(48 * 1600);
    EXPECT_FALSE(movie.IsPlaying());
    EXPECT_EQ(movie.Stop(), 0);
    EXPECT_EQ(movie.Stop(), 2);
}

TEST_F(CMovieTest, YuvTablesAndTheScaler) {
    // Chroma 128 adds nothing, so these are greys of 1.164 × (luma - 16), truncated. 1.164 × 112 =
    // 130.37 gives 0x82, and 1.164 × 219 = 254.9 gives 0xFE, so luma 235 does not quite reach
    // 0xFF.
    EXPECT_EQ(YuvToRgb(128, 128, 128), 0x828282u);
    EXPECT_EQ(YuvToRgb(16, 128, 128), 0x000000u);
    EXPECT_EQ(YuvToRgb(235, 128, 128), 0xFEFEFEu);
    // Alpha only: the colour stays, the alpha byte takes the luma's level.
    CImage image;
    ASSERT_EQ(image.CreateFilled(4, 2, 0x00123456u), 0);
    // Four by two lumas need two by one chroma samples, as chroma is halved both ways.
    std::vector<uint8_t> y(8, 100), uv(2, 128);
    ConvertYuvToImage({y.data(), 4, uv.data(), uv.data(), 2, 4, 2}, image, 0, 0, true);
    EXPECT_EQ(image.GetRow(1)[3], 0x61123456u); // trunc(1.164 × 84) = 97
    // Every luma and chroma against the platform's BT.601 conversion.
    CPlatformYuvScaler scaler(true);
    // Legal BT.601 levels: luma 16..235, chroma 16..240.
    for (int u = 16; u <= 240; u += 4) {
        // One picture holds the 220 legal lumas side by side, and each V sample covers two
        // columns: column 100 has luma 116 and V 116. Two equal rows are needed because a chroma
        // sample spans two rows as well.
        std::vector<uint8_t> ys(220 * 2), us(110, static_cast<uint8_t>(u)), vs(110);
        for (int i = 0; i < 220; ++i) ys[i] = ys[220 + i] = static_cast<uint8_t>(16 + i);
        for (int i = 0; i < 110; ++i) vs[i] = static_cast<uint8_t>(16 + 2 * i);
        std::vector<uint32_t> theirs(440);
        CImage picture;
        ASSERT_EQ(picture.Create(220, 2), 0);
        ConvertYuvToImage({ys.data(), 220, us.data(), vs.data(), 110, 220, 2}, picture, 0, 0, false);
        ASSERT_TRUE(scaler.Convert(ys.data(), 220, us.data(), vs.data(), 110, 220, 2, theirs.data(), 220 * 4));
        // Only the three colour channels of the first row are compared, not alpha. A difference of
        // 2 is allowed, since two converters may round differently.
        for (int i = 0; i < 220; ++i) {
            const uint32_t a = picture.GetRow(0)[i], b = theirs[i];
            for (int shift : {0, 8, 16})
                ASSERT_NEAR(static_cast<int>(a >> shift & 0xFF), static_cast<int>(b >> shift & 0xFF), 2)
                    << "y " << 16 + i << " u " << u << " v " << 16 + 2 * (i / 2);
        }
    }
}

// The AVX2 lanes (where the processor has them) give the plain path's
// pixels, also for pictures cut at odd columns.
TEST_F(CMovieTest, YuvVectorPathMatchesThePlainPath) {
    // Odd sizes leave a last column and row with half a chroma pair. The chroma planes round up:
    // (61 + 1) / 2 = 31 by (9 + 1) / 2 = 5.
    constexpr int kWidth = 61, kHeight = 9;
    std::vector<uint8_t> y(kWidth * kHeight), u(31 * 5), v(31 * 5);
    uint32_t seed = 99;
    // The multiplication wraps at 32 bits, which is defined for unsigned values, and the top byte
    // is used. The fixed seed gives the same planes in each run, so a mismatch can be reproduced.
    auto next = [&seed] { return static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24); };
    for (auto* plane : {&y, &u, &v})
        for (uint8_t& b : *plane) b = next();
    const CYuvPlanes planes{y.data(), kWidth, u.data(), v.data(), 31, kWidth, kHeight};
    // At -3 three columns are lost on the left, so the first visible column is the second half of
    // a chroma pair. At 5 the picture ends at column 66, inside the 70 of the target.
    for (int x : {0, -3, 5}) {
        CImage plain, vector;
        ASSERT_EQ(plain.CreateFilled(70, 12, 0xFF112233u), 0);
        ASSERT_EQ(vector.CreateFilled(70, 12, 0xFF112233u), 0);
        // The switch is shared by later conversions, so it has to be set before each call. The
        // loop leaves the vector path on.
        SetYuvVectorPath(false);
        ConvertYuvToImage(planes, plain, x, 2, false);
        SetYuvVectorPath(true);
        ConvertYuvToImage(planes, vector, x, 2, false);
        // The whole target is compared, including the border around the picture, so a vector write
        // past the picture's edge shows up too.
        for (int row = 0; row < 12; ++row)
            for (int col = 0; col < 70; ++col)
                ASSERT_EQ(plain.GetRow(row)[col], vector.GetRow(row)[col]) << x << " " << row << " " << col;
    }
}

// The vector path computes what the tables hold: every (luma, V) pair of
// the red table, every (luma, U) pair of the blue one and every (U, V)
// pair of the green chroma, each with lumas all over the range.
TEST_F(CMovieTest, YuvVectorPathCoversEveryTableEntry) {
    constexpr int kSide = 512, kChroma = 256;
    uint32_t seed = 7;
    auto next = [&seed] { return static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24); };
    std::vector<uint8_t> y(kSide * kSide), u(kChroma * kChroma), v(u.size());
    for (int layout = 0; layout < 3; ++layout) {
        // In layouts 1 and 2 the luma is the column modulo 256, so each row runs through all 256
        // values twice. With V (or U) fixed along a chroma row, each luma meets each of its
        // values.
        for (int row = 0; row < kSide; ++row)
            for (int col = 0; col < kSide; ++col)
                y[size_t(row) * kSide + col] = layout == 0 ? next() : static_cast<uint8_t>(col);
        for (int row = 0; row < kChroma; ++row)
            for (int col = 0; col < kChroma; ++col) {
                const size_t i = size_t(row) * kChroma + col;
                // Layout 0: every (U, V); 1: each V beside all lumas; 2: each U.
                const auto mixed = static_cast<uint8_t>(row * 37 + col);
                u[i] = layout == 0 ? static_cast<uint8_t>(col) : layout == 1 ? mixed : static_cast<uint8_t>(row);
                v[i] = layout == 0 ? static_cast<uint8_t>(row) : layout == 1 ? static_cast<uint8_t>(row) : mixed;
            }
        const CYuvPlanes planes{y.data(), kSide, u.data(), v.data(), kChroma, kSide, kSide};
        CImage plain, vector;
        ASSERT_EQ(plain.Create(kSide, kSide), 0);
        ASSERT_EQ(vector.Create(kSide, kSide), 0);
        SetYuvVectorPath(false);
        ConvertYuvToImage(planes, plain, 0, 0, false);
        SetYuvVectorPath(true);
        ConvertYuvToImage(planes, vector, 0, 0, false);
        for (int row = 0; row < kSide; ++row)
            ASSERT_EQ(std::memcmp(plain.GetRow(row), vector.GetRow(row), kSide * 4), 0) << layout << " row " << row;
    }
    // The tables hold the exact sums truncated: 1.164 × (7 − 16) + 2.018 ×
    // (210 − 128) is 155 exactly, not a rounded product just below it.
    EXPECT_EQ(YuvToRgb(7, 210, 128) & 0xFF, 155u);
}

TEST_F(CMovieTest, TheoraPicturesFollowTheClock) {
    WriteNative("clip.ogv", MakeTheoraClip(100, 40, 24, false, {25, 1, 63, 8}));
    CTheoraMoviePlayer player;
    ASSERT_EQ(player.Open("clip.ogv"), 0);
    EXPECT_FALSE(player.HasAudio());
    EXPECT_EQ(player.GetLength(), 4000);
    int w = 0, h = 0;
    player.GetSize(w, h);
    EXPECT_EQ(w, 40); // the picture, not the coded 48 × 32 frame
    EXPECT_EQ(h, 24);
    ASSERT_EQ(player.GetImage()->GetWidth(), 40);
    player.Play();
    EXPECT_EQ(player.UpdateFrame(), 0);
    EXPECT_EQ(Shown(player), 0);
    // 200 / 40 = 5 frames are due at once. The returned number is the due frame, while the picture
    // has only got as far as 3.
    Wait(200);
    EXPECT_EQ(player.UpdateFrame(), 5); // two skipped frames decoded now, two left behind
    EXPECT_EQ(player.GetFramesBehind(), 2);
    EXPECT_EQ(Shown(player), 3);
    // Each further 40 ms makes one more frame due, and the updates decode faster than that, so the
    // backlog shrinks from 2 to 1 and is gone at frame 7.
    Wait(40);
    EXPECT_EQ(player.UpdateFrame(), 6);
    EXPECT_EQ(player.GetFramesBehind(), 1);
    Wait(40);
    EXPECT_EQ(player.UpdateFrame(), 7);
    EXPECT_EQ(Shown(player), 7);
    // Far behind: a seek instead of decoding every frame.
    Wait(2000);
    // 200 + 40 + 40 + 2000 = 2280 ms, and 2280 / 40 = 57. After the jump nothing is left behind.
    EXPECT_EQ(player.UpdateFrame(), 57);
    EXPECT_EQ(player.GetFramesBehind(), 0);
    EXPECT_EQ(Shown(player), 57);
    Wait(2000);
    player.UpdateFrame();
    EXPECT_FALSE(player.IsPlaying());

    // Looping: the end of the stream starts it again.
    player.SetLoop(true);
    player.Play();
    // 110 steps of 40 ms are 4400 ms. The clip takes 4000, so the second pass stands at 400 ms,
    // which is frame 10.
    for (int i = 0; i < 110; ++i) {
        Wait(40);
        player.UpdateFrame();
    }
    EXPECT_EQ(Shown(player), 10);
    EXPECT_TRUE(player.IsPlaying());
}

// The feast's generated film: warm lanterns on a dark sky that rise while
// it plays (never a flat field or the title clip's digits), with sound.
TEST_F(CMovieTest, FeastClipShowsLanternsRisingOverTheNight) {
    std::string clip;
    ASSERT_TRUE(MakeFeastClip(clip));
    WriteNative("feast.ogv", clip);
    CMovie player;
    ASSERT_EQ(player.CreatePlayer("feast.ogv", 5), 0);
    ASSERT_EQ(player.Open("feast.ogv"), 0);
    ASSERT_TRUE(player.HasAudio());
    const int w = player.GetImage()->GetWidth(), h = player.GetImage()->GetHeight();
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 180);
    // The count and mean height of the lantern-coloured pixels, and the
    // share of the picture that is dark sky.
    struct CLook {
        int warm = 0;
        double warmY = 0;
        double dark = 0;
    };
    const auto look = [&]() {
        CLook l;
        const CImage* image = player.GetImage();
        for (int y = 0; y < h; ++y) {
            const uint32_t* row = image->GetRow(y);
            for (int x = 0; x < w; ++x) {
                const int r = row[x] >> 16 & 0xFF, g = row[x] >> 8 & 0xFF, b = row[x] & 0xFF;
                // Lantern colour means strong red, middling green and little blue. The rows are
                // summed here and divided by the count afterwards.
                if (r > 200 && g > 100 && g < 210 && b < 120) ++l.warm, l.warmY += y;
                // Each dark pixel adds its own share of the area, so the sum ends as a fraction
                // between 0 and 1.
                if (r + g + b < 200) l.dark += 1.0 / (w * h);
            }
        }
        // Without a warm pixel the mean stays 0 and the division is left out.
        if (l.warm) l.warmY /= l.warm;
        return l;
    };
    // The sound track drives the clock: 40 ms of it at a time.
    const auto play = [&](int ms) {
        // The picture is updated after each 40 ms, so it is never far behind the sound. A
        // remainder below 40 ms would be dropped; 400 and 3000 both divide evenly.
        for (int i = 0; i < ms / 40; ++i) {
            Pull(48 * 40);
            player.UpdateFrame();
        }
    };
    player.Play();
    play(400);
    const CLook early = look();
    play(3000);
    const CLook late = look();
    EXPECT_GT(early.warm, 300);
    EXPECT_GT(late.warm, 300);
    EXPECT_GT(early.dark, 0.6);
    EXPECT_GT(late.dark, 0.6);
    // 20 pixels a second: about 60 pixels higher three seconds on.
    EXPECT_LT(late.warmY, early.warmY - 40) << early.warmY << " " << late.warmY;
}

TEST_F(CMovieTest, TheoraIntoALentPicture) {
    WriteNative("clip.ogv", MakeTheoraClip(10, 40, 24, false));
    CTheoraMoviePlayer player;
    CImage back;
    // The 40 × 24 picture at (20, 10) would end at column 59 and row 33, but the target stops at
    // column 49 and row 29.
    ASSERT_EQ(back.CreateFilled(50, 30, 0xFF000000u), 0);
    player.SetTargetImage(&back, 20, 10, false);
    ASSERT_EQ(player.Open("clip.ogv"), 0);
    // The player draws straight into the lent picture and hands out that same object.
    EXPECT_EQ(player.GetImage(), &back);
    player.Play();
    player.UpdateFrame();
    // One row above and one column left of the movie's corner, both must stay black.
    EXPECT_EQ(back.GetRow(9)[25], 0xFF000000u);
    EXPECT_EQ(back.GetRow(10)[19], 0xFF000000u);
    EXPECT_EQ(FrameOfColour(back.GetRow(29)[49]), 0); // cut at the right and bottom
    // Column 60 lies beyond the 50 columns of the target, so no part of the movie can be seen.
    player.SetTargetImage(&back, 60, 0, false);
    Wait(40);
    // Wipes the frame drawn before, so any colour found afterwards would come from the next
    // update.
    back.FillRect(0xFF000000u);
    player.UpdateFrame();
    EXPECT_EQ(back.GetRow(15)[49], 0xFF000000u); // nothing lands outside
    // The lent picture still belongs to the test, and closing the player must not release its
    // pixels.
    player.Close();
    EXPECT_TRUE(back.HasPixels());
}

TEST_F(CMovieTest, TheoraWithItsSoundTrack) {
    // 25 frames at 30000 / 1001 a second last 834 ms, and the tone is made just as long. The
    // whole-number rate drops the fraction of 29.97 and reads 29.
    WriteNative("clip.ogv", MakeTheoraClip(25, 32, 32, true, {30000, 1001, 63, 64}));
    CMovie movie;
    ASSERT_EQ(movie.CreatePlayer("clip.ogv", 5), 0);
    ASSERT_EQ(movie.Open("clip.ogv"), 0);
    ASSERT_TRUE(movie.HasAudio());
    EXPECT_EQ(movie.GetFrameRate(), 29);
    movie.Play();
    for (int i = 0; i < 12; ++i) {
        Pull(48 * 40);
        movie.UpdateFrame();
    }
    EXPECT_EQ(movie.UpdateFrame(), 14); // 480 ms at 29.97 a second
    EXPECT_NEAR(Shown(movie), 14, 1);
    // 480 + 500 = 980 ms, more than the 834 ms of sound.
    Pull(48 * 500);
    EXPECT_FALSE(movie.IsPlaying()); // the sound ended before the last picture
}

TEST_F(CMovieTest, DamagedFilesNeverCrash) {
    WriteAvi("good.avi", 10, true);
    WriteMpeg("good.mpg", 10, true);
    WriteNative("good.ogv", MakeTheoraClip(10, 32, 32, true));
    CMessageBoxScript boxes;
    for (const char* name : {"good.avi", "good.mpg", "good.ogv"}) {
        const std::string bytes = ReadNative(name);
        // Drops the five characters of "good.". The extension has to be kept because type 2 picks
        // the player by it.
        const std::string extension = std::string(name).substr(5);
        // The same start for each format makes every round repeatable.
        uint32_t seed = 7;
        for (int round = 0; round < 12; ++round) {
            std::string bad = bytes;
            // Rounds 0 to 3 keep one to four fifths of the file. The other eight keep its length
            // and overwrite up to 40 bytes, some of which may be hit twice.
            if (round < 4) {
                bad.resize(bytes.size() * static_cast<size_t>(round + 1) / 5);
            } else {
                for (int k = 0; k < 40; ++k) {
                    seed = seed * 1664525u + 1013904223u;
                    bad[(seed >> 8) % bad.size()] = static_cast<char>(seed >> 24);
                }
            }
            const std::string file = "bad." + extension;
            WriteNative(file, bad);
            // The movie lives for one round only, so it is gone before the next round writes the
            // same file.
            CMovie movie;
            ASSERT_EQ(movie.CreatePlayer(file, 2), 0);
            int result = -1;
            try {
                result = movie.Open(file);
            } catch (const CException_Movie&) {
                // A refusal by exception or by a result other than 0 counts as a pass. Another
                // kind of exception would fail the test.
                continue;
            }
            if (result != 0) continue;
            movie.Play();
            // 20 steps of 40 ms make 800 ms, twice the length of ten frames at 25 a second, so a
            // damaged file that opens is also run past its end.
            for (int i = 0; i < 20; ++i) {
                Pull(48 * 40);
                movie.AddTime(40);
                movie.UpdateFrame();
            }
            movie.Close();
        }
    }
}
