/*
 * Takes the place of the main window and keeps sent and posted messages in one list in order of
 * arrival, while its other methods give fixed, neutral answers.
 */
#pragma once
#include "core/EngineMessages.h"
#include "core/MainWindowLink.h"
#include "core/Rect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

// A main window that records the configuration-changed messages sent or
// posted to it; any other message is a test failure.
class CRecordingWindowLink : public CMainWindowLink {
public:
    struct Message {
        int32_t number;
        intptr_t value;
        bool posted;
        // Equality and the stream operator let a test compare whole lists and have gtest print
        // entries as "5=1 posted".
        friend bool operator==(const Message&, const Message&) = default;
        friend std::ostream& operator<<(std::ostream& out, const Message& m) {
            return out << m.number << "=" << m.value << (m.posted ? " posted" : " sent");
        }
    };
    bool IsActive() const override { return true; }
    intptr_t SendMessage(uint32_t id, uintptr_t w, intptr_t l) override {
        // EXPECT_EQ does not return, so a message with a wrong id is still recorded.
        EXPECT_EQ(id, WM_CONFIG_CHANGED);
        messages.push_back({static_cast<int32_t>(w), l, false});
        return 0;
    }
    void PostMessage(uint32_t id, uintptr_t w, intptr_t l) override {
        EXPECT_EQ(id, 0x8001u);
        // A post is recorded at once; nothing is delivered later.
        messages.push_back({static_cast<int32_t>(w), l, true});
    }
    void SetCursorVisible(bool) override {}
    // Scale 1 and offset 0 leave mouse coordinates unchanged.
    void GetMouseScale(double& sx, double& sy, double& ox, double& oy) const override { sx = sy = 1, ox = oy = 0; }
    CIntPoint ScreenToClient(CIntPoint p) const override { return p; }
    CIntPoint ClientToScreen(CIntPoint p) const override { return p; }
    CIntPoint GetCursorPos() const override { return {}; }
    CIntRect GetWindowRect() const override { return {}; }

    std::vector<Message> messages;
};
