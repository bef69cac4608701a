// 4:2:0 pictures to RGB, at their own size or resampled to the size they are shown at.
//
// Every frame of the software-drawn player goes through here, so the work is laid out for
// the compiler's vector code: each output row first gathers its luma and chroma samples
// into three rows of bytes, then one straight loop of plain arithmetic turns them into
// pixels (built with -O3; on x86-64 Linux also in an AVX2 version picked at load time).
#include "playback/YuvPicture.h"

#include <algorithm>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
#define VISTRELLA_VECTOR_VERSIONS __attribute__((target_clones("avx2", "default")))
#else
#define VISTRELLA_VECTOR_VERSIONS
#endif

namespace {

// BT.601 video range to RGB in 16.16 fixed point, a row of 4:4:4 samples at a time.
VISTRELLA_VECTOR_VERSIONS
void rowToRgb(const uchar *__restrict y, const uchar *__restrict u, const uchar *__restrict v,
              QRgb *__restrict out, int count)
{
    for (int i = 0; i < count; ++i) {
        const int l = (y[i] - 16) * 76309 + 32768;
        const int cu = u[i] - 128;
        const int cv = v[i] - 128;
        const int r = std::clamp((l + 104597 * cv) >> 16, 0, 255);
        const int g = std::clamp((l - 25675 * cu - 53279 * cv) >> 16, 0, 255);
        const int b = std::clamp((l + 132201 * cu) >> 16, 0, 255);
        out[i] = 0xff000000u | uint(r) << 16 | uint(g) << 8 | uint(b);
    }
}

// An unshared RGB32 image of the size, reuse itself when it is one.
QImage rgbImage(QImage reuse, QSize size)
{
    if (reuse.size() != size || reuse.format() != QImage::Format_RGB32 || !reuse.isDetached())
        return QImage(size, QImage::Format_RGB32);
    return reuse;
}

bool readable(const YuvPlanes &p)
{
    return !p.size.isEmpty() && p.y && p.u && p.v;
}

// Where an output column or row takes its luma: the source sample at or before its centre,
// the next one's weight out of 256, and its chroma sample (the nearest).
struct Tap
{
    int first;
    int weight;
    int chroma;
};

std::vector<Tap> taps(int sourceLength, int targetLength)
{
    std::vector<Tap> result(targetLength);
    const qint64 step = (qint64(sourceLength) << 16) / targetLength;
    const qint64 last = qint64(sourceLength - 1) << 16;
    const int lastChroma = (sourceLength + 1) / 2 - 1;
    for (int i = 0; i < targetLength; ++i) {
        const qint64 at = std::clamp(step / 2 - 32768 + i * step, qint64(0), last);
        const qint64 centre = (qint64(2 * i + 1) * sourceLength) / (2 * qint64(targetLength));
        result[i] = {int(at >> 16), int((at >> 8) & 255), std::min(int(centre / 2), lastChroma)};
    }
    return result;
}

// Two source rows blended (weight of the second out of 256) into 8.8 fixed point.
void blendRows(const uchar *__restrict top, const uchar *__restrict bottom, int weight, int *__restrict out,
               int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = (top[i] << 8) + (bottom[i] - top[i]) * weight;
}

// The output row's luma from a blended row: each sample between the two at first[i] and
// first[i] + 1, the second weighing weight[i] out of 256.
VISTRELLA_VECTOR_VERSIONS
void sampleAcross(const int *__restrict blended, const int *__restrict first, const int *__restrict weight,
                  uchar *__restrict out, int count)
{
    for (int i = 0; i < count; ++i) {
        const int a = blended[first[i]];
        const int b = blended[first[i] + 1];
        out[i] = uchar(((a << 8) + (b - a) * weight[i] + 32768) >> 16);
    }
}

// Chroma samples picked for each output column.
VISTRELLA_VECTOR_VERSIONS
void pickAcross(const uchar *__restrict row, const int *__restrict at, uchar *__restrict out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = row[at[i]];
}

} // namespace

QImage YuvToRgb(const YuvPlanes &p, QImage reuse)
{
    if (!readable(p))
        return {};
    const int width = p.size.width();
    QImage image = rgbImage(std::move(reuse), p.size);
    if (image.isNull())
        return image;
    // A chroma row serves two picture rows: widened once to the picture's width.
    std::vector<uchar> us(width), vs(width);
    for (int row = 0; row < p.size.height(); ++row) {
        if (row % 2 == 0) {
            const uchar *u = p.u + (row / 2) * p.cStride;
            const uchar *v = p.v + (row / 2) * p.cStride;
            for (int col = 0; col < width; ++col) {
                us[col] = u[(col / 2) * p.cStep];
                vs[col] = v[(col / 2) * p.cStep];
            }
        }
        rowToRgb(p.y + row * p.yStride, us.data(), vs.data(), reinterpret_cast<QRgb *>(image.scanLine(row)), width);
    }
    return image;
}

QImage YuvToRgbScaled(const YuvPlanes &p, QSize target, QImage reuse)
{
    constexpr int kLargest = 16384;
    if (!readable(p) || target.isEmpty() || target.width() > kLargest || target.height() > kLargest)
        return {};
    if (target == p.size)
        return YuvToRgb(p, std::move(reuse));
    QImage image = rgbImage(std::move(reuse), target);
    if (image.isNull())
        return image;
    const int sourceWidth = p.size.width();
    const int sourceHeight = p.size.height();
    const int width = target.width();
    const std::vector<Tap> rows = taps(sourceHeight, target.height());
    // The columns' taps side by side, as the row loops read them; chroma as byte offsets.
    std::vector<int> firstCol(width), weightCol(width), chromaCol(width);
    {
        const std::vector<Tap> cols = taps(sourceWidth, width);
        for (int col = 0; col < width; ++col) {
            firstCol[col] = cols[col].first;
            weightCol[col] = cols[col].weight;
            chromaCol[col] = cols[col].chroma * p.cStep;
        }
    }

    // The source row pair blended to the output row's height (one spare sample at the end,
    // so that a column's second sample is always there), then taken across.
    std::vector<int> blended(sourceWidth + 1, 0);
    std::vector<uchar> ys(width), us(width), vs(width);
    int chromaRow = -1;
    for (int row = 0; row < target.height(); ++row) {
        const Tap &down = rows[row];
        const uchar *top = p.y + down.first * p.yStride;
        const uchar *bottom = p.y + std::min(down.first + 1, sourceHeight - 1) * p.yStride;
        blendRows(top, bottom, down.weight, blended.data(), sourceWidth);
        sampleAcross(blended.data(), firstCol.data(), weightCol.data(), ys.data(), width);
        if (down.chroma != chromaRow) {
            chromaRow = down.chroma;
            pickAcross(p.u + chromaRow * p.cStride, chromaCol.data(), us.data(), width);
            pickAcross(p.v + chromaRow * p.cStride, chromaCol.data(), vs.data(), width);
        }
        rowToRgb(ys.data(), us.data(), vs.data(), reinterpret_cast<QRgb *>(image.scanLine(row)), width);
    }
    return image;
}
