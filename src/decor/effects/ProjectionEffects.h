#pragma once
#include "decor/effects/CScreenEffect.h"
#include "decor/effects/EffectSupport.h"

#include <cstdint>
#include <vector>

// "Tunnel", "Sphere" and "Landscape": the decor's area filled with a tiling
// texture seen through a simple 3-D view. Texture coordinates (and the
// landscape's depth) are computed exactly only at the nodes of a grid of
// 8 × 8-pixel cells; each cell is an affine patch interpolated in fixed
// point, sampled at the nearest texel. The texture is addressed as 256 × 256
// texels that wrap; a picture of another size wraps at its own size. The
// effects are always drawn opaque, unscaled and upright from the top-left
// corner of the decor's screen rectangle.

// The grid of one frame: U, V (8.24 texels, wrapping) and D (depth × 256)
// per node, row by row.
struct CProjectionGrid {
    int32_t columns = 0, rows = 0; // nodes
    std::vector<uint32_t> u, v;
    std::vector<int32_t> d;
    uint32_t U(int32_t i, int32_t j) const { return u[size_t(j) * columns + i]; }
    uint32_t V(int32_t i, int32_t j) const { return v[size_t(j) * columns + i]; }
    int32_t D(int32_t i, int32_t j) const { return d[size_t(j) * columns + i]; }
};

// How a node's values are stored: the low 32 bits of trunc(value × 2^24)
// (0 when not finite); the depth × 256 cut to 80 .. 58000 (58000 when not a
// number).
uint32_t StoreTexel(float value);
int32_t StoreDepth(double depth);

class CProjectionEffect : public CScreenEffect {
public:
    enum class EKind { kTunnel, kSphere, kLandscape };
    static constexpr int32_t kDepthLimit = 20000;

    CProjectionEffect(EKind kind, int32_t width, int32_t height, CPath picture)
        : m_kind(kind), m_width(width), m_height(height), m_picture(std::move(picture)) {}
    void Setup() override;
    void Release() override;
    void AddTime(int32_t milliseconds) override { m_time += static_cast<uint32_t>(milliseconds); }
    void Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) override;

    // Fills the grid's nodes (i, j) for 0 ≤ i < columns, 0 ≤ j < rows of an
    // area of width × height with the view of this kind at time τ
    // (hundredths of a second).
    static void BuildGrid(EKind kind, int32_t width, int32_t height, uint32_t tau, CProjectionGrid& grid);
    // The node values of one view-space point (x, y) (for tests).
    static void NodeValues(EKind kind, float x, float y, uint32_t tau, float& u, float& v, double& depth);
    // A node's values before the time is added (u + τ where timeU, v + τ
    // where timeV).
    struct CNodeBase {
        float u = 0, v = 0;
        double depth = 0;
        bool timeU = false, timeV = false;
    };
    static void NodeBase(EKind kind, float x, float y, uint32_t tau, CNodeBase& node);
    // The 256 × 256 texel table of a picture wrapped at its own size.
    static void BuildTexelTable(const CImage& picture, std::vector<uint32_t>& table);
    const std::vector<uint32_t>& GetTexelTable() const { return m_texels; }

private:
    EKind m_kind;
    int32_t m_width, m_height;
    CEffectPicture m_picture;
    uint32_t m_time = 0;
    std::vector<uint32_t> m_texels;
    CProjectionGrid m_grid; // rebuilt by every Draw, kept for its storage
    std::vector<CNodeBase> m_bases;
    int32_t m_baseColumns = 0, m_baseRows = 0; // the grid m_bases were made for

    static void BuildBases(EKind kind, int32_t width, int32_t height, uint32_t tau, int32_t columns, int32_t rows,
                           std::vector<CNodeBase>& bases);
    static void FillGrid(const std::vector<CNodeBase>& bases, uint32_t tau, CProjectionGrid& grid);
};
