/*
 * Gives the static text tests a controllable window and scene host, and short ways to build a text
 * decor and read back what it did. A test makes a decor with NewStatic, may change its text and
 * styles, then passes it to AddStatic, which attaches, activates and shows it. Results come back
 * as strings: the host turns the orders it receives into words, and ElementWords does the same for
 * the elements of an entry, so one comparison checks a whole sequence. The fake window link is
 * global state for as long as it lives, and the page fixture resets the image cache around each
 * test.
 */
#pragma once
#include "../../core/TempFolder.h"
#include "core/CException.h"
#include "core/MainWindowLink.h"
#include "graphics/image/CImage.h"
#include "graphics/image/CImageCache.h"
#include "script/value/CCommand.h"
#include "support/CSceneTestHost.h"
#include "support/MessageBoxScript.h"
#include "text/static/CDecorStaticText.h"
#include "text/static/StaticLayout.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A main window whose cursor the test places: client pixels map to
// off-screen pixels through a letterbox (scale 2, bars of 10 and 20).
class CFakeWindowLink : public CMainWindowLink {
public:
    // The link found here is put back by the destructor, so nested fakes must be destroyed in the
    // reverse order of their creation.
    CFakeWindowLink() : m_previous(GetMainWindowLink()) { SetMainWindowLink(this); }
    ~CFakeWindowLink() override { SetMainWindowLink(m_previous); }

    // Puts the cursor over the off-screen pixel (x, y).
    void PointAt(int32_t x, int32_t y) { cursor = {10 + 2 * x + 1, 20 + 2 * y + 1}; }

    bool IsActive() const override { return true; }
    intptr_t SendMessage(uint32_t, uintptr_t, intptr_t) override { return 0; }
    void PostMessage(uint32_t, uintptr_t, intptr_t) override {}
    void SetCursorVisible(bool) override {}
    // PointAt uses these same numbers the other way round, so both must change together.
    // Off-screen x = 5 becomes client 10 + 2 * 5 + 1 = 21, and (21 - 10) / 2 = 5.5 lies in the
    // middle of that pixel; the + 1 keeps the point off the pixel's edge.
    void GetMouseScale(double& sx, double& sy, double& ox, double& oy) const override {
        sx = sy = 2.0;
        ox = 10.0;
        oy = 20.0;
    }
    // Screen and client coordinates coincide, so the cursor position reads the same in either.
    CIntPoint ScreenToClient(CIntPoint screen) const override { return screen; }
    CIntPoint ClientToScreen(CIntPoint client) const override { return client; }
    CIntPoint GetCursorPos() const override { return cursor; }
    CIntRect GetWindowRect() const override { return CIntRect{0, 0, 2000, 2000}; }
    bool IsUnderCursor() const override { return underCursor; }

    CIntPoint cursor;
    bool underCursor = true;

private:
    // Not owned; it must outlive this object, which installs it again at the end.
    CMainWindowLink* m_previous;
};

// A scene host that keeps the orders it is handed and the window listeners
// registered with it.
class CStaticTestHost : public CSceneTestHost {
public:
    CStaticTestHost(int32_t w = 400, int32_t h = 300) : CSceneTestHost(w, h, 0xFF000000u) {}
    // Records the order as "name:data" instead of carrying it out. An order without "data" is
    // noted as -1, the same as one whose data is -1.
    void ExecuteSystemOrder(const CCommand& order) override {
        const CCommandParam* data = order.FindParam("data");
        orders.push_back(order.GetName() + ":" + std::to_string(data ? data->GetValue()->GetInt() : -1));
    }
    void AddListener(CWindowListener* listener, int32_t priority) override {
        (void)priority;
        // Priority is ignored: Send calls the listeners in the order they were added.
        listeners.push_back(listener);
    }
    // Drops every entry equal to the pointer, so one call undoes repeated registrations.
    void RemoveListener(CWindowListener* listener) override { std::erase(listeners, listener); }
    void Send(UINT message) {
        // Walks a copy, because a listener may add or remove listeners while it handles the
        // message, which would invalidate the loop over the member. One removed midway is still
        // called in this round, so it must stay alive until then.
        for (CWindowListener* listener : std::vector<CWindowListener*>(listeners))
            listener->OnMessage(nullptr, message, 0, 0);
    }
    // Empties the list as it reports, so each call covers only the orders since the last one, for
    // example "a:1 b:-1", or "none".
    std::string TakeOrders() {
        std::string out;
        for (const std::string& o : orders) out += (out.empty() ? "" : " ") + o;
        orders.clear();
        return out.empty() ? "none" : out;
    }

    std::vector<std::string> orders;
    std::vector<CWindowListener*> listeners;
};

// A StaticText decor with the tests' base style ("G" 16, black).
inline CDecorStaticText* NewStatic(int32_t width = 0, int32_t height = 0, const std::string& text = "") {
    auto* decor = new CDecorStaticText(0, 0, 0, width, height);
    decor->text = text;
    // Only style 0 is filled in; a test that uses further styles sets them itself.
    decor->styles[0].face = "G";
    decor->styles[0].size = 16;
    return decor;
}

inline CDecorStaticText* AddStatic(CDecor& parent, const std::string& name, CDecorStaticText* decor) {
    parent.AddChild(name, decor);
    decor->Activate();
    decor->Show();
    // Hands back the same pointer, so creation and insertion fit in one expression.
    return decor;
}

// Elements as short words: "c:<char>", "img", "br", "st:<size>/<color>",
// "ruby:<reading>/<name>", "/ruby", joined by blanks.
inline std::string ElementWords(const CStaticTextEntry& entry) {
    std::string out;
    for (const auto& element : entry.elements) {
        std::string word;
        switch (element->Kind()) {
        // The casts in this switch are unchecked and rely on Kind() matching the element's real
        // type.
        case EStaticElement::Character: word = "c:" + static_cast<const CStaticCharElement&>(*element).character; break;
        case EStaticElement::Picture: word = "img"; break;
        case EStaticElement::LineBreak: word = "br"; break;
        case EStaticElement::Style: {
            const CFontStyle& s = static_cast<const CStaticStyleElement&>(*element).style;
            // The longest word, an 11-character size and 8 hex digits, takes 3 + 11 + 1 + 8 + 1 =
            // 24 bytes. Size 16 in opaque black gives "st:16/FF000000".
            char buffer[40];
            std::snprintf(buffer, sizeof buffer, "st:%d/%08X", s.size, s.color);
            word = buffer;
            break;
        }
        case EStaticElement::RubyBegin: {
            const auto& r = static_cast<const CStaticRubyBeginElement&>(*element);
            word = "ruby:" + r.reading + "/" + r.childName;
            break;
        }
        case EStaticElement::RubyEnd: word = "/ruby"; break;
        }
        out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

// A base folder of its own with pictures written into "save".
class CStaticPageTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        ResetImageCache(64u << 20);
    }
    // Undoes SetUp in reverse: the cache is reset before the base fixture's own teardown.
    void TearDown() override {
        ResetImageCache(64u << 20);
        CTempFolderTest::TearDown();
    }
    // A w × h picture of one colour; answers its engine path.
    std::string WritePicture(const std::string& name, int32_t w, int32_t h, uint32_t colour) {
        CImage picture;
        // EXPECT rather than ASSERT, since ASSERT needs a function returning void; after a failure
        // the path is still returned and the test goes on.
        EXPECT_EQ(picture.CreateFilled(w, h, colour), 0);
        picture.SetAlphaSignificant(true);
        const std::string path = "save\\" + name;
        EXPECT_EQ(CImage::Save(path, picture), 0) << path;
        return path;
    }
};
