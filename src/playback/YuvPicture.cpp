// 4:2:0 pictures to RGB, at their own size or resampled to the size they are shown at.
#include "playback/YuvPicture.h"

#include <algorithm>
#include <vector>

namespace {

// BT.601 video range to RGB in 16.16 fixed point, by tables: each frame runs this for every
// pixel, so a pixel costs a few table reads and adds, pixels sharing their chroma terms.
struct YuvTables
{
    int luma[256];
    int redV[256];
    int greenU[256];
    int greenV[256];
    int blueU[256];
    // The clamp to 0..255 of a result from -kClampLow to 511 + kClampLow.
    static constexpr int kClampLow = 320;
    uchar clamp[256 + 2 * kClampLow + 256];

    YuvTables()
    {
        for (int i = 0; i < 256; ++i) {
            luma[i] = (i - 16) * 76309 + 32768;
            redV[i] = 104597 * (i - 128);
            greenU[i] = -25675 * (i - 128);
            greenV[i] = -53279 * (i - 128);
            blueU[i] = 132201 * (i - 128);
        }
        for (int i = 0; i < int(sizeof clamp); ++i)
            clamp[i] = uchar(std::clamp(i - kClampLow, 0, 255));
    }

    inline QRgb pixel(int y, int r, int g, int b) const
    {
        const int l = luma[y];
        const uchar *c = clamp + kClampLow;
        return 0xff000000u | (uint(c[(l + r) >> 16]) << 16) | (uint(c[(l + g) >> 16]) << 8) | uint(c[(l + b) >> 16]);
    }
};

const YuvTables &yuvTables()
{
    static const YuvTables tables;
    return tables;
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

struct ChromaTerms
{
    int red, green, blue;
};

} // namespace

QImage YuvToRgb(const YuvPlanes &p, QImage reuse)
{
    if (!readable(p))
        return {};
    const int width = p.size.width();
    const int height = p.size.height();
    QImage image = rgbImage(std::move(reuse), p.size);
    if (image.isNull())
        return image;
    const YuvTables &t = yuvTables();
    // Two rows go together, so each chroma pair is looked up once for its four pixels.
    for (int row = 0; row < height; row += 2) {
        const bool pair = row + 1 < height;
        const uchar *y0 = p.y + row * p.yStride;
        const uchar *y1 = pair ? y0 + p.yStride : y0;
        const uchar *us = p.u + (row / 2) * p.cStride;
        const uchar *vs = p.v + (row / 2) * p.cStride;
        auto *out0 = reinterpret_cast<QRgb *>(image.scanLine(row));
        auto *out1 = pair ? reinterpret_cast<QRgb *>(image.scanLine(row + 1)) : nullptr;
        int col = 0;
        for (; col + 1 < width; col += 2, us += p.cStep, vs += p.cStep) {
            const int r = t.redV[*vs];
            const int g = t.greenU[*us] + t.greenV[*vs];
            const int b = t.blueU[*us];
            out0[col] = t.pixel(y0[col], r, g, b);
            out0[col + 1] = t.pixel(y0[col + 1], r, g, b);
            if (out1) {
                out1[col] = t.pixel(y1[col], r, g, b);
                out1[col + 1] = t.pixel(y1[col + 1], r, g, b);
            }
        }
        if (col < width) {
            const int r = t.redV[*vs];
            const int g = t.greenU[*us] + t.greenV[*vs];
            const int b = t.blueU[*us];
            out0[col] = t.pixel(y0[col], r, g, b);
            if (out1)
                out1[col] = t.pixel(y1[col], r, g, b);
        }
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
    const YuvTables &t = yuvTables();
    const int sourceWidth = p.size.width();
    const int sourceHeight = p.size.height();
    const std::vector<Tap> cols = taps(sourceWidth, target.width());
    const std::vector<Tap> rows = taps(sourceHeight, target.height());

    // One source row pair blended to the output row's height (luma x 256, one spare sample
    // at the end so a column's second sample is always there), then the output pixels taken
    // across it; the chroma terms of a source chroma row once per row.
    std::vector<quint16> luma(sourceWidth + 1, 0);
    const int chromaWidth = (sourceWidth + 1) / 2;
    std::vector<ChromaTerms> chroma(chromaWidth);
    int chromaRow = -1;
    for (int row = 0; row < target.height(); ++row) {
        const Tap &down = rows[row];
        const uchar *top = p.y + down.first * p.yStride;
        if (down.weight == 0) {
            for (int x = 0; x < sourceWidth; ++x)
                luma[x] = quint16(top[x] << 8);
        } else {
            const uchar *bottom = p.y + std::min(down.first + 1, sourceHeight - 1) * p.yStride;
            for (int x = 0; x < sourceWidth; ++x)
                luma[x] = quint16((top[x] << 8) + (bottom[x] - top[x]) * down.weight);
        }
        if (down.chroma != chromaRow) {
            chromaRow = down.chroma;
            const uchar *us = p.u + chromaRow * p.cStride;
            const uchar *vs = p.v + chromaRow * p.cStride;
            for (int c = 0; c < chromaWidth; ++c, us += p.cStep, vs += p.cStep)
                chroma[c] = {t.redV[*vs], t.greenU[*us] + t.greenV[*vs], t.blueU[*us]};
        }
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(row));
        const quint16 *blended = luma.data();
        const ChromaTerms *terms = chroma.data();
        const Tap *across = cols.data();
        for (int col = 0; col < target.width(); ++col, ++across) {
            const quint16 *at = blended + across->first;
            const int y = ((at[0] << 8) + (at[1] - at[0]) * across->weight + 32768) >> 16;
            const ChromaTerms &c = terms[across->chroma];
            out[col] = t.pixel(y, c.red, c.green, c.blue);
        }
    }
    return image;
}
