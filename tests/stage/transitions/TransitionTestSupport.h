#pragma once
#include "core/CException.h"
#include "decor/DecorTestSupport.h"
#include "graphics/image/CImage.h"
#include "stage/transitions/CTransitionCommand.h"
#include "support/CSceneTestHost.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <cstdlib>

// A scene with picture decors to apply transitions to, and a destination
// picture to paint them into.
class TransitionTest : public ::testing::Test {
protected:
    TransitionTest() : m_host(320, 240) {}

    CTestPicture* AddPicture(const std::string& path, int32_t width, int32_t height, uint32_t colour,
                             bool shown = true) {
        auto* picture = new CTestPicture(0, 0, 0, width, height, colour);
        m_host.Root().AddChild(path, picture);
        picture->Activate();
        if (shown) picture->Show();
        return picture;
    }
    // Applies the prototype to the decor and answers the decor's copy.
    template <class T>
    T* Apply(CTestPicture& decor, const CCodeNode& prototype) {
        decor.ApplyCommand(prototype);
        return dynamic_cast<T*>(decor.GetTransition());
    }
    // Paints the decor's picture through its transition onto a fresh
    // black destination of the given size.
    CImage Paint(CTestPicture& decor, int32_t width, int32_t height) {
        CImage target;
        EXPECT_EQ(target.Create(width, height), 0);
        target.FillRect(0xFF000000u);
        CDecorTransition* transition = decor.GetTransition();
        transition->Prepare(CDrawState());
        transition->Paint(target, *decor.GetPicture(), CDrawState(), nullptr, CIntRect{0, 0, width, height}, 1,
                          false, 0, 1, 1);
        return target;
    }
    static int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }
    // The pixel's red, green and blue each within `tolerance` of the wanted.
    static bool Near(uint32_t pixel, int r, int g, int b, int tolerance = 2) {
        return std::abs(Channel(pixel, 16) - r) <= tolerance && std::abs(Channel(pixel, 8) - g) <= tolerance &&
               std::abs(Channel(pixel, 0) - b) <= tolerance;
    }

    CSceneTestHost m_host;
    CMessageBoxScript m_boxes;
};
