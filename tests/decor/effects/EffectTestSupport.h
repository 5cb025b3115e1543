/*
 * Gives the effect tests a world that repeats exactly: pictures computed from formulas, a clock
 * moved by hand, a fixed seed and a temporary folder to load from. The fixture writes the pictures
 * before each test, and the tests load them back through paths under Base(). The clock is one
 * variable shared by all files that include this header; the two hook functions read and advance
 * it, and SetUp resets it. The short value helpers at the end fill a command's parameters, and
 * AddEffect turns such a command into a shown decor.
 */
#pragma once
#include "core/CException.h"
#include "core/ErrorBox.h"
#include "core/ProcessRand.h"
#include "core/TempFolder.h"
#include "core/Timing.h"
#include "decor/DecorTestSupport.h"
#include "decor/effects/CDecorEffect.h"
#include "graphics/image/CImage.h"
#include "graphics/image/CImageCache.h"
#include "graphics/image/ImageFiles.h"
#include "script/value/CBuiltinFunction.h"
#include "script/value/CVariant.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// The clock the effects read (it starts "Fall"'s generator of start times).
inline uint32_t g_effectTestClock = 123456;
inline uint32_t EffectTestNow() { return g_effectTestClock; }
// Returns at once and moves the clock instead, so waiting code sees its time pass without the test
// taking longer.
inline void EffectTestSleep(uint32_t ms) { g_effectTestClock += ms; }

// Small pictures drawn from formulas, the same on every run.
inline uint32_t Hash32(uint32_t x) {
    // Unsigned arithmetic wraps the same way everywhere, so the pictures don't depend on the
    // platform. An input of 0 gives 0.
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// Red climbs from left to right and green from top to bottom, so a shifted sample shows in the
// colour; blue, and alpha where asked for, come from the hash. The salt gives pictures of one size
// different noise.
inline CImage MakePattern(int w, int h, bool alpha, uint32_t salt) {
    CImage picture;
    (void)picture.Create(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t n = Hash32(uint32_t(x) * 7919u + uint32_t(y) * 104729u + salt);
            // Setting bit 0x40 keeps alpha at 64 or more, so no pixel is fully transparent.
            const uint32_t a = alpha ? (n >> 24) | 0x40u : 0xFFu;
            // The divisor is held at 1 or more for pictures one pixel wide or high. With w = 8, x
            // = 3 gives red 3 × 255 / 7 = 109 and x = 7 gives 255.
            picture.GetRow(y)[x] = a << 24 | ((x * 255 / std::max(w - 1, 1)) << 16) | ((y * 255 / std::max(h - 1, 1)) << 8) |
                                   (n & 0xFFu);
        }
    }
    picture.SetAlphaSignificant(alpha);
    return picture;
}

// One row of 256 entries, the shape a colour map needs. Entry 0 is (8, 4, 0) and entry 255 is
// (255, 227, 159). Red would pass 255 after entry 220 and spill into alpha, so it is cut there.
inline CImage MakeRampPalette() {
    CImage palette;
    (void)palette.Create(256, 1);
    // A sepia ramp: dark brown to pale cream.
    for (int i = 0; i < 256; ++i)
        palette.GetRow(0)[i] = 0xFF000000u | uint32_t(std::min(255, i * 9 / 8 + 8)) << 16 |
                               uint32_t(i * 7 / 8 + 4) << 8 | uint32_t(i * 5 / 8);
    palette.SetAlphaSignificant(false);
    return palette;
}

// A fresh base folder holding the test pictures, a fresh picture cache, a
// fixed seed and clock, and a box recorder; everything put back afterwards.
class CEffectTest : public CTempFolderTest {
protected:
    void SetUp() override {
        // The base class goes first, since the pictures below are written into its folder.
        CTempFolderTest::SetUp();
        // Tests reuse the same picture names, so a picture cached by an earlier test must not be
        // found again.
        ResetImageCache(64u << 20);
        SeedProcessRand(20261212);
        g_effectTestClock = 123456;
        SetClockHooks(EffectTestNow, EffectTestSleep);
        IsLoadErrorQuiet = false;
        WritePicture("Effect\\Snow.png", MakePattern(128, 192, true, 1));
        WritePicture("Effect\\Bubble.png", MakePattern(128, 16, true, 2));
        WritePicture("Effect\\Light.png", MakePattern(24, 24, true, 3));
        WritePicture("Effect\\Noise.png", MakePattern(1024, 64, false, 4));
        WritePicture("Effect\\Cloud.png", MakePattern(256, 256, false, 5));
        WritePicture("Effect\\Tiny.png", MakePattern(8, 8, false, 6));
        WritePicture("Effect\\Scene.png", MakePattern(160, 120, false, 7));
        WritePicture("Effect\\Sepia.png", MakeRampPalette());
        // Two rows high on purpose: a colour map must refuse it.
        WritePicture("Effect\\Wide.png", MakePattern(256, 2, false, 8));
        WritePicture("General\\Effect\\Snow.bmp", MakePattern(128, 128, true, 9), true);
    }
    void TearDown() override {
        // The hooks are taken out before the next test, which may want the real clock.
        SetClockHooks(nullptr, nullptr);
        IsLoadErrorQuiet = false;
        ResetImageCache(64u << 20);
        CTempFolderTest::TearDown();
    }

    void WritePicture(const std::string& name, const CImage& picture, bool bmp = false) {
        std::vector<uint8_t> bytes;
        // A failed ASSERT leaves just this function, so SetUp still goes on to the next picture.
        // gtest then skips the test body because of the fatal failure.
        ASSERT_EQ(bmp ? EncodeBmp(picture, bytes) : EncodePng(picture, bytes), 0);
        // Built from a range, not from a C string, so the zero bytes inside a picture file are
        // kept.
        WriteNative(name, std::string(bytes.begin(), bytes.end()));
    }

    // An effect command with string parameters (and ints, given as "name=7").
    static CCommand Effect(const std::string& name, std::initializer_list<std::pair<const char*, CVariant>> params = {}) {
        CCommand command(name);
        for (const auto& param : params) command.AddParam(param.first, param.second);
        return command;
    }

    // An Effect decor of the base folder's scripts, made and activated under
    // the host's root and shown.
    CDecorEffect* AddEffect(CDecor& parent, const std::string& name, const CCommand& command, int32_t w, int32_t h,
                            int32_t x = 0, int32_t y = 0) {
        // The decor is handed to the parent and not deleted here: the returned pointer is for use
        // while the parent lives. It joins the tree before Activate and Show, so both run with a
        // parent in place.
        auto* decor = new CDecorEffect(x, y, 0, w, h, command, Base());
        parent.AddChild(name, decor);
        decor->Activate();
        decor->Show();
        return decor;
    }
};

inline CVariant Text(const std::string& text) { return MakeStringVariant(text); }
inline CVariant Int(int32_t value) { return MakeIntVariant(value); }
inline CVariant Percent(double percent) { return MakePercentVariant(percent); }
inline CVariant Real(double value) { return MakeFloatVariant(value); }
inline CVariant Flag(bool value) { return MakeBoolVariant(value); }
