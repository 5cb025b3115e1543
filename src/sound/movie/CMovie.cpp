/*
 * Chooses the concrete player for a movie file and puts it into a CMovie, which forwards its calls
 * to that player. It also draws a picture into a target image, scaled by nearest pixel and
 * clipped.
 */
#include "sound/movie/CMovie.h"

#include "core/Rect.h"
#include "graphics/image/CImage.h"
#include "sound/movie/CTheoraMoviePlayer.h"
#include "sound/movie/MoviePlayers.h"

#include <algorithm>
#include <cstring>

// Starting with the null player lets calls be forwarded before CreatePlayer has run.
CMovie::CMovie() : m_player(std::make_unique<CNullMoviePlayer>()) {}
CMovie::~CMovie() = default;

int CMovie::CreatePlayer(const CPath& path, int32_t type) { return CreateMoviePlayer(path.GetExtension(), *this, type); }

// The holder is changed only at the end, so a rejected extension leaves its present player in use.
// Extensions are compared exactly, in lower case and without a dot.
int CreateMoviePlayer(const std::string& extension, CMovie& holder, int32_t type) {
    std::unique_ptr<CMoviePlayerBase> player;
    switch (type) {
    case 1: player = std::make_unique<CNullMoviePlayer>(); break;
    case 2:
        if (extension == "ogv")
            player = std::make_unique<CTheoraMoviePlayer>();
        else if (extension == "mpg")
            player = std::make_unique<CMpegMoviePlayer>();
        else if (extension == "avi")
            player = std::make_unique<CAviMoviePlayer>();
        else
            return -1;
        break;
    // MPEG support is always there, so type 3 never falls back to AVI.
    case 3: player = std::make_unique<CMpegMoviePlayer>(); break;
    case 4: player = std::make_unique<CAviMoviePlayer>(); break;
    case 5:
        if (extension != "ogv") return -1;
        player = std::make_unique<CTheoraMoviePlayer>();
        break;
    default: return 0;
    }
    holder.ResetPlayer(std::move(player));
    return 0;
}

void DrawMoviePicture(const CImage& picture, CImage& target, int x, int y, int width, int height,
                      const CIntRect* clip) {
    if (!picture.HasPixels() || !target.HasPixels()) return;
    const int sw = picture.GetWidth();
    const int sh = picture.GetHeight();
    // A negative size means the picture's own; a size of 0 draws nothing and must leave here,
    // before it becomes a divisor.
    if (width < 0) width = sw;
    if (height < 0) height = sh;
    if (width == 0 || height == 0) return;
    // The picture's own rectangle on the target, cut by the clip and the target.
    int left = x, top = y, right = x + width, bottom = y + height;
    if (clip) {
        left = std::max(left, clip->left);
        top = std::max(top, clip->top);
        right = std::min(right, clip->right);
        bottom = std::min(bottom, clip->bottom);
    }
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, target.GetWidth());
    bottom = std::min(bottom, target.GetHeight());
    if (right <= left || bottom <= top) return;
    for (int row = top; row < bottom; ++row) {
        // Counted from y rather than the clipped top, so clipping does not shift the picture. A
        // picture of 100 rows drawn 200 high takes row 25 for offset 51 (51 × 100 / 200); the
        // product is formed in 64 bits.
        const int sy = static_cast<int>(static_cast<int64_t>(row - y) * sh / height);
        const uint32_t* in = picture.GetRow(sy);
        uint32_t* out = target.GetRow(row);
        if (width == sw) {
            // Equal widths need no column mapping. memcpy requires that the two pixel ranges do
            // not overlap.
            std::memcpy(out + left, in + (left - x), static_cast<size_t>(right - left) * 4);
            continue;
        }
        for (int col = left; col < right; ++col) out[col] = in[static_cast<int64_t>(col - x) * sw / width];
    }
}
