#pragma once
#include "decor/effects/CScreenEffect.h"
#include "decor/effects/EffectSupport.h"

#include <cstdint>
#include <vector>

// The two effects that deform a picture by a grid of control points and draw
// it cell by cell as quadrilaterals: "Water" (ripples on a height field of
// 8 × 8 cells; "MakeWave" drops a stone) and "Strain" (an elastic mesh of
// 16 × 16 cells; "AddForce", "AddSpring", "AddSpeed"). Both step once per
// 16 ms gathered (strictly more than 16 pending), and their grids follow the
// picture's size, not the decor's.

// Runs a step per 16 ms while more than 16 ms are pending.
template <class Step>
void RunGridSteps(int64_t& pending, int32_t milliseconds, Step step) {
    pending += milliseconds;
    while (pending > 16) {
        pending -= 16;
        step();
    }
}

class CWaterEffect : public CScreenEffect {
public:
    // Heights are 16.16: 65536 is one pixel of displacement per unit of slope.
    static constexpr int32_t kHeightLimit = 4194304; // ±64 pixels of slope

    CWaterEffect(int32_t width, int32_t height, CPath picture) : m_picture(std::move(picture)) {
        (void)width, (void)height;
    }
    void Setup() override;
    void Release() override { m_picture.Release(); }
    void AddTime(int32_t milliseconds) override;
    void Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) override;
    // "MakeWave" ("x", "y", "power"); other commands are ignored.
    void Command(const CCommand& command) override;

    // A stone at a node: each node of the 16 × 16 block around it (one more
    // cell on the negative sides) within 8 cells gains amount >> distance.
    // Sums are kept within the 32-bit range.
    void AddWave(int32_t column, int32_t row, int64_t amount);
    // One step of the simulation (64-bit sums, heights clamped).
    void StepOnce();
    // Fills the sample points from the current heights.
    void ComputeSamples();

    int32_t GetColumns() const { return m_columns; }
    int32_t GetRows() const { return m_rows; }
    int32_t GetHeight(int32_t column, int32_t row) const;
    int32_t GetVelocity(int32_t column, int32_t row) const;
    // The picture pixel the node shows (after ComputeSamples).
    CIntPoint GetSample(int32_t column, int32_t row) const;
    int64_t GetPending() const { return m_accumulated; }
    int32_t GetFrame() const { return m_frame; }

private:
    std::vector<int32_t>& Current() { return m_heights[1 - (m_frame & 1)]; }
    const std::vector<int32_t>& Current() const { return m_heights[1 - (m_frame & 1)]; }

    CEffectPicture m_picture;
    int64_t m_accumulated = 0;
    int32_t m_frame = 0;
    int32_t m_columns = 0, m_rows = 0;
    std::vector<int32_t> m_heights[2];
    std::vector<int32_t> m_velocities;
    std::vector<CIntPoint> m_samples;
};

class CStrainEffect : public CScreenEffect {
public:
    struct CLink {
        int32_t kind = 0; // 0 force, 1 spring
        int32_t index = 0;
        double weight = 0;
    };
    struct CNode {
        std::vector<CLink> links;
        int32_t gridX = 0, gridY = 0;
        double x = 0, y = 0; // displaced position, rebuilt by every Draw
    };
    struct CForce {
        int32_t range = 0;
        double dx = 0, dy = 0;
    };
    struct CSpring {
        int32_t range = 0;
        double contraction = 0, friction = 0;
        double offsetX = 0, offsetY = 0;
        double velocityX = 0, velocityY = 0;
    };

    CStrainEffect(int32_t width, int32_t height, CPath picture) : m_picture(std::move(picture)) {
        (void)width, (void)height;
    }
    void Setup() override;
    void Release() override;
    void AddTime(int32_t milliseconds) override;
    void Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) override;
    void Command(const CCommand& command) override;

    void AddForce(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t range);
    void AddSpring(int32_t x, int32_t y, int32_t range, double contraction, double friction);
    void AddSpeed(int32_t x, int32_t y);
    void StepOnce();
    // Fills every node's displaced position.
    void ComputeDisplacement();

    int32_t GetColumns() const { return m_columns; }
    int32_t GetRows() const { return m_rows; }
    const CNode& GetNode(int32_t column, int32_t row) const { return m_nodes[size_t(row) * m_columns + column]; }
    const std::vector<CSpring>& GetSprings() const { return m_springs; }
    const std::vector<CForce>& GetForces() const { return m_forces; }
    size_t GetLinkCount() const { return m_linkCount; }

private:
    // Links the nodes within `range` of (x, y) to force or spring `index`;
    // false (nothing linked) when the links would pass the limit.
    bool CanLink(int32_t x, int32_t y, int32_t range) const;
    void Link(int32_t x, int32_t y, int32_t range, int32_t kind, int32_t index);

    CEffectPicture m_picture;
    int64_t m_accumulated = 0;
    int32_t m_columns = 0, m_rows = 0;
    std::vector<CNode> m_nodes;
    std::vector<CForce> m_forces;
    std::vector<CSpring> m_springs;
    size_t m_linkCount = 0;
};
