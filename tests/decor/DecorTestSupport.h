#pragma once
#include "script/runtime/CDecorAction.h"
#include "decor/CDecorNode.h"
#include "decor/CDecorSurface.h"
#include "graphics/image/CImage.h"
#include "script/runtime/CCodeNode.h"
#include "script/value/CDecorRef.h"

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

// A motion that runs for a fixed time and writes what happens to it into a
// log: "begin name", "step name 17", "end name". `apply` is called with the
// progress 0..1 at each step, so a test can see the decor move.
class CFakeAction : public CDecorAction {
public:
    CFakeAction(std::vector<std::string>* log, std::string name, uint32_t duration, bool acceptsBegin,
                std::function<void(CDecor&, double)> apply)
        : m_log(log), m_name(std::move(name)), m_duration(duration), m_acceptsBegin(acceptsBegin),
          m_apply(std::move(apply)) {}
    bool Begin(CDecor& decor) override {
        if (m_log) m_log->push_back("begin " + m_name);
        m_started = m_acceptsBegin;
        (void)decor;
        return m_acceptsBegin;
    }
    void Step(CDecor& decor, uint32_t milliseconds) override {
        if (m_log) m_log->push_back("step " + m_name + " " + std::to_string(milliseconds));
        m_elapsed = m_duration == UINT32_MAX ? 0 : std::min<uint64_t>(m_elapsed + milliseconds, m_duration);
        if (m_apply) m_apply(decor, m_duration ? double(m_elapsed) / m_duration : 1.0);
    }
    void End(CDecor& decor) override {
        (void)decor;
        if (m_log) m_log->push_back("end " + m_name);
    }
    bool IsRunning() const override { return m_duration == UINT32_MAX || m_elapsed < m_duration; }
    bool IsStarted() const override { return m_started; }
    uint32_t GetRestTime() const override {
        return m_duration == UINT32_MAX ? kEndlessActionTime : static_cast<uint32_t>(m_duration - m_elapsed);
    }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
    uint64_t m_duration;
    uint64_t m_elapsed = 0;
    bool m_acceptsBegin;
    bool m_started = false;
    std::function<void(CDecor&, double)> m_apply;
};

// A compiled decor command of any kind: kinds 4 to 10 make a CFakeAction,
// kind 2 runs `execute`.
class CFakeCommand : public CCodeNode {
public:
    CFakeCommand(int32_t kind, std::vector<std::string>* log, std::string name, uint32_t duration,
                 std::function<void(CDecor&, double)> apply = nullptr)
        : m_kind(kind), m_log(log), m_name(std::move(name)), m_duration(duration), m_apply(std::move(apply)) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CFakeCommand>(*this); }
    ENodeKind Kind() const override { return static_cast<ENodeKind>(m_kind); }
    int32_t ClassId() const override { return m_classId; }
    bool ExecuteOnDecor(CDecor& decor) const override {
        if (execute) execute(decor);
        return true;
    }
    std::unique_ptr<CDecorAction> MakeDecorAction() const override {
        return std::make_unique<CFakeAction>(m_log, m_name, m_duration, acceptsBegin, m_apply);
    }

    std::function<void(CDecor&)> execute;
    bool acceptsBegin = true;
    int32_t m_classId = 0;

private:
    int32_t m_kind;
    std::vector<std::string>* m_log;
    std::string m_name;
    uint32_t m_duration;
    std::function<void(CDecor&, double)> m_apply;
};

// A surface over a picture it owns.
class CTestPicture : public CDecorSurface {
public:
    CTestPicture(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height, uint32_t color,
                 bool alpha = false, int32_t blend = 1)
        : CDecorSurface(x, y, depth, blend, false) {
        (void)m_picture.Create(width, height);
        m_picture.FillRect(color);
        m_picture.SetAlphaSignificant(alpha);
    }
    CTestPicture(const CTestPicture& other) : CDecorSurface(other) {}
    CDecor* Clone() const override { return new CTestPicture(*this); }
    int32_t GetClassId() const override { return kClassImage; }
    void Activate() override {
        CDecorSurface::Activate();
        UpdateSourceRect();
    }
    CImage* GetPicture() override { return m_picture.HasPixels() ? &m_picture : nullptr; }
    void GetPictureSize(int32_t& width, int32_t& height) const override {
        width = m_picture.GetWidth();
        height = m_picture.GetHeight();
    }
    CImage& Pixels() { return m_picture; }
    // Whether the frame's threads may draw it (a held picture, no transition).
    void SetDrawsInParallel(bool parallel) { m_parallel = parallel; }
    bool DrawsInParallel() const override { return m_parallel && !GetTransition(); }
    // It keeps one picture and does nothing per frame of its own; a test
    // may keep it from resting, to compare frames with and without rests.
    bool IsAtRest() const override { return m_mayRest && IsSurfaceAtRest(); }
    void SetMayRest(bool mayRest) { m_mayRest = mayRest; }

private:
    CImage m_picture;
    bool m_parallel = false;
    bool m_mayRest = true;
};

// Pixels of a picture filled with seeded noise; with `alpha` the alpha byte
// varies too and the picture says its alpha is significant.
inline CTestPicture* NoisePicture(std::mt19937& random, int32_t x, int32_t y, int32_t depth, int32_t w, int32_t h, bool alpha,
                           int32_t blend = 1) {
    auto* picture = new CTestPicture(x, y, depth, w, h, 0, alpha, blend);
    CImage& pixels = picture->Pixels();
    for (int row = 0; row < h; ++row) {
        uint32_t* line = pixels.GetRow(row);
        for (int column = 0; column < w; ++column) {
            const uint32_t a = alpha ? (random() & 0xFFu) : 0xFFu;
            line[column] = (a << 24) | (random() & 0xFFFFFFu);
        }
    }
    return picture;
}

// Records the notices of one decor.
class CRecordingObserver : public CDecorObserver {
public:
    explicit CRecordingObserver(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void OnDecorDetaching(CDecor*) override { m_log->push_back("detaching " + m_name); }
    void OnDecorDestroyed(CDecor* decor) override {
        m_log->push_back("destroyed " + m_name);
        if (onDestroyed) onDestroyed(decor);
    }
    std::function<void(CDecor*)> onDestroyed;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

// A node attached, activated and shown under `parent`.
inline CDecorNode* AddNode(CDecor& parent, const std::string& path, int32_t x = 0, int32_t y = 0, int32_t depth = 0) {
    auto* node = new CDecorNode(x, y, depth);
    parent.AddChild(path, node);
    node->Activate();
    node->Show();
    return node;
}

template <class T>
T* AddShown(CDecor& parent, const std::string& path, T* decor) {
    parent.AddChild(path, decor);
    decor->Activate();
    decor->Show();
    return decor;
}
