#pragma once
#include "core/CPath.h"
#include "graphics/pixel/PixelTypes.h"
#include "stage/transitions/CTransitionCommand.h"
#include "stage/transitions/MeshMap.h"

#include <vector>

// "MapTransform": the picture drawn cell by cell onto a mesh whose vertices
// move from the offsets of one map file to those of another. It stays
// attached until it is replaced or its decor goes away.
class CMapTransformTransition final : public CTransitionCommand {
public:
    static constexpr int32_t kClassId = 50019;
    CMapTransformTransition(const CPath& beginMap, const CPath& endMap, uint32_t time, EasingFunction easing);
    CMapTransformTransition(const CMapTransformTransition& other);

    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CMapTransformTransition>(*this); }
    int32_t ClassId() const override { return kClassId; }
    std::unique_ptr<CTransitionCommand> CreateAction() const override {
        return std::make_unique<CMapTransformTransition>(*this);
    }

    bool IsFinished() const override { return false; }
    bool Covers(const CImage& picture, const CIntRect* sourceRect, const CDrawState& state) const override {
        (void)picture, (void)sourceRect, (void)state;
        return false;
    }
    void GetDrawRect(CIntRect& rect, int32_t width, int32_t height) const override;
    void Paint(CImage& target, const CImage& picture, const CDrawState& state, const CIntRect* sourceRect,
               const CIntRect& clip, int32_t blendMode, bool smooth, uint32_t tintColor, int32_t tintMode,
               int32_t composition) override;
    void PaintColor(CImage& target, uint32_t colour, const CDrawState& state, int32_t width, int32_t height,
                    const CIntRect& clip, int32_t blendMode, int32_t composition) override;

    const CPath& GetBeginMap() const { return m_beginMap; }
    const CPath& GetEndMap() const { return m_endMap; }
    // The vertex positions for a picture of that size at the current
    // progress, row by row, and the rectangle covering them.
    const std::vector<CMeshOffset>& GetMesh(int32_t width, int32_t height) const;
    int32_t GetColumns() const { return m_columns; }
    int32_t GetRows() const { return m_rows; }

protected:
    void OnBegin() override;

private:
    void ReadMap(const CPath& path, std::vector<CMeshOffset>& offsets);
    void ComputeMesh(int32_t width, int32_t height) const;
    // The four corners of a cell, mapped through the state into 16.16.
    void CellCorners(int32_t column, int32_t row, const CDrawState& state, FixedPoint corners[4]) const;

    CPath m_beginMap;
    CPath m_endMap;
    std::vector<CMeshOffset> m_beginOffsets;
    std::vector<CMeshOffset> m_endOffsets;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    mutable std::vector<CMeshOffset> m_mesh;
    mutable double m_meshProgress = -1.0;
    mutable int32_t m_meshWidth = 0;
    mutable int32_t m_meshHeight = 0;
    mutable CIntRect m_meshBounds;
};
