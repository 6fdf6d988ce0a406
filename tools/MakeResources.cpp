// Draws the program's pictures: the two application icons, the two animation clips and the
// icon for the desktop's icon theme.
// Usage: MakeResources OUTPUT_FOLDER
// Writes icon128.png (32 x 32), icon130.png (16 x 16), clip135.avi (100 frames of 100 x 100,
// uncompressed 8-bit, 33,000 us a frame), clip137.avi (6 frames of 48 x 48, 8-bit
// run-length encoded, 200,000 us a frame) and theme-16.png, theme-32.png, theme-48.png,
// theme-256.png (the window icon's art at those sizes, in full colour, for the hicolor
// theme). Everything is drawn here; the output depends only on this file and the Qt
// version, so every build makes the same bytes.
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

using Bytes = std::vector<uint8_t>;

// ---- little-endian writing -------------------------------------------------------

void Put16(Bytes& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(Bytes& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutTag(Bytes& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

void Patch32(Bytes& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(v >> (8 * i));
}

// Opens a chunk (or a LIST/RIFF with its list type) and returns where its size goes.
size_t BeginChunk(Bytes& out, const char* tag, const char* listType = nullptr)
{
    PutTag(out, tag);
    const size_t sizeAt = out.size();
    Put32(out, 0);
    if (listType)
        PutTag(out, listType);
    return sizeAt;
}

void EndChunk(Bytes& out, size_t sizeAt)
{
    Patch32(out, sizeAt, uint32_t(out.size() - sizeAt - 4));
    if (out.size() % 2)
        out.push_back(0);   // chunks start on even offsets
}

// ---- 8-bit frames --------------------------------------------------------------

struct SClip
{
    int width = 0;
    int height = 0;
    uint32_t microSecPerFrame = 0;
    bool rle = false;
    std::vector<QRgb> palette;
    std::vector<QImage> frames;   // Format_Indexed8 with the palette above
};

// The frame's pixel rows from the bottom up, as a DIB stores them: uncompressed rows are
// padded to four bytes.
Bytes EncodeRaw(const QImage& frame)
{
    Bytes out;
    const int stride = (frame.width() + 3) & ~3;
    for (int y = frame.height() - 1; y >= 0; --y) {
        const uint8_t* row = frame.constScanLine(y);
        out.insert(out.end(), row, row + frame.width());
        out.resize(out.size() + (stride - frame.width()), 0);
    }
    return out;
}

int RunLength(const uint8_t* row, int x, int width)
{
    int n = 1;
    while (x + n < width && n < 255 && row[x + n] == row[x])
        ++n;
    return n;
}

// One row in RLE8: runs of two or more as (count, index); stretches of three or more
// differing pixels in absolute mode (0, count, pixels, padding to a word); a lone pixel
// as a run of one.
void EncodeRleRow(Bytes& out, const uint8_t* row, int width)
{
    int x = 0;
    while (x < width) {
        int run = RunLength(row, x, width);
        if (run >= 2) {
            out.push_back(uint8_t(run));
            out.push_back(row[x]);
            x += run;
            continue;
        }
        int end = x;
        while (end < width && end - x < 255 && RunLength(row, end, width) < 2)
            ++end;
        const int count = end - x;
        if (count < 3) {
            for (int i = 0; i < count; ++i) {
                out.push_back(1);
                out.push_back(row[x + i]);
            }
        } else {
            out.push_back(0);
            out.push_back(uint8_t(count));
            out.insert(out.end(), row + x, row + end);
            if (count % 2)
                out.push_back(0);
        }
        x = end;
    }
}

Bytes EncodeRle(const QImage& frame)
{
    Bytes out;
    for (int y = frame.height() - 1; y >= 0; --y) {
        EncodeRleRow(out, frame.constScanLine(y), frame.width());
        out.push_back(0);
        out.push_back(y > 0 ? 0 : 1);   // end of line, or end of the picture
    }
    return out;
}

void PutBitmapInfo(Bytes& out, const SClip& clip, uint32_t imageSize)
{
    Put32(out, 40);
    Put32(out, uint32_t(clip.width));
    Put32(out, uint32_t(clip.height));   // positive: rows from the bottom up
    Put16(out, 1);                       // planes
    Put16(out, 8);                       // bits per pixel
    Put32(out, clip.rle ? 1 : 0);        // compression: RLE8 or none
    Put32(out, imageSize);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, uint32_t(clip.palette.size()));
    Put32(out, 0);
    for (QRgb c : clip.palette) {
        out.push_back(uint8_t(qBlue(c)));
        out.push_back(uint8_t(qGreen(c)));
        out.push_back(uint8_t(qRed(c)));
        out.push_back(0);
    }
}

void PutHeaders(Bytes& out, const SClip& clip, uint32_t largest)
{
    const uint32_t frames = uint32_t(clip.frames.size());
    const size_t hdrl = BeginChunk(out, "LIST", "hdrl");
    const size_t avih = BeginChunk(out, "avih");
    Put32(out, clip.microSecPerFrame);
    Put32(out, uint32_t(uint64_t(largest) * 1000000 / clip.microSecPerFrame));
    Put32(out, 0);
    Put32(out, 0x10);   // has an index
    Put32(out, frames);
    Put32(out, 0);
    Put32(out, 1);   // one stream
    Put32(out, largest);
    Put32(out, uint32_t(clip.width));
    Put32(out, uint32_t(clip.height));
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    EndChunk(out, avih);

    const size_t strl = BeginChunk(out, "LIST", "strl");
    const size_t strh = BeginChunk(out, "strh");
    PutTag(out, "vids");
    PutTag(out, clip.rle ? "mrle" : "DIB ");
    Put32(out, 0);                       // flags
    Put32(out, 0);                       // priority, language
    Put32(out, 0);                       // initial frames
    Put32(out, clip.microSecPerFrame);   // scale / rate = seconds per frame
    Put32(out, 1000000);
    Put32(out, 0);        // start
    Put32(out, frames);   // length
    Put32(out, largest);
    Put32(out, 0xFFFFFFFF);   // quality: default
    Put32(out, 0);            // sample size: varies
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, uint32_t(clip.width));
    Put16(out, uint32_t(clip.height));
    EndChunk(out, strh);
    const size_t strf = BeginChunk(out, "strf");
    PutBitmapInfo(out, clip, clip.rle ? 0 : uint32_t(((clip.width + 3) & ~3) * clip.height));
    EndChunk(out, strf);
    EndChunk(out, strl);
    EndChunk(out, hdrl);
}

Bytes WriteAvi(const SClip& clip)
{
    std::vector<Bytes> data;
    uint32_t largest = 0;
    for (const QImage& frame : clip.frames) {
        data.push_back(clip.rle ? EncodeRle(frame) : EncodeRaw(frame));
        largest = std::max(largest, uint32_t(data.back().size()));
    }
    const char* tag = clip.rle ? "00dc" : "00db";

    Bytes out;
    const size_t riff = BeginChunk(out, "RIFF", "AVI ");
    PutHeaders(out, clip, largest);
    const size_t movi = BeginChunk(out, "LIST", "movi");
    const size_t moviType = movi + 4;
    std::vector<uint32_t> offsets;
    for (const Bytes& d : data) {
        offsets.push_back(uint32_t(out.size() - moviType));
        const size_t chunk = BeginChunk(out, tag);
        out.insert(out.end(), d.begin(), d.end());
        EndChunk(out, chunk);
    }
    EndChunk(out, movi);
    const size_t idx1 = BeginChunk(out, "idx1");
    for (size_t i = 0; i < data.size(); ++i) {
        PutTag(out, tag);
        Put32(out, 0x10);   // key frame
        Put32(out, offsets[i]);
        Put32(out, uint32_t(data[i].size()));
    }
    EndChunk(out, idx1);
    EndChunk(out, riff);
    return out;
}

// ---- drawing -------------------------------------------------------------------

// The grey of a dialog's face: the clips' background, which the control shows as
// transparent. It sits at palette index 0 and nowhere else.
const QRgb kFace = qRgb(192, 192, 192);

// Face grey, a 6 x 6 x 6 colour cube and a ramp of greys: 256 colours.
std::vector<QRgb> MakeFullPalette()
{
    std::vector<QRgb> palette{kFace};
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.push_back(qRgb(r * 51, g * 51, b * 51));
    for (int i = 0; palette.size() < 256; ++i) {
        const int v = 8 + i * 6;
        palette.push_back(qRgb(v, v, v));
    }
    return palette;
}

QImage ToIndexed(const QImage& image, const std::vector<QRgb>& palette)
{
    const QList<QRgb> table(palette.begin(), palette.end());
    return image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither | Qt::AvoidDither);
}

QPainterPath WavePath(double x0, double x1, double mid, double amp, double phase, double cycles)
{
    QPainterPath path;
    for (double x = x0; x <= x1 + 0.01; x += 0.5) {
        const double t = (x - x0) / (x1 - x0);
        const double y = mid -
            amp *
                (0.65 * std::sin(2 * kPi * (cycles * t) + phase) +
                 0.35 * std::sin(2 * kPi * (2.5 * cycles * t) + 2 * phase));
        if (x == x0)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
    }
    return path;
}

// About clip, frame f of 100: a mixed wave flows into a splitter and leaves it as a red
// left and a blue right channel; every phase turns a whole number of times per loop.
QImage DrawAboutFrame(int f)
{
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(kFace);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double turn = 2 * kPi * f / 100.0;

    p.setPen(QPen(QColor(102, 51, 153), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(WavePath(6, 44, 50, 16, -2 * turn, 1.5));

    const int glow = 150 + int(60 * std::sin(2 * turn));
    QLinearGradient prism(44, 0, 56, 0);
    prism.setColorAt(0, QColor(51, 51, 51));
    prism.setColorAt(0.5, QColor(glow, glow, glow + 40 > 255 ? 255 : glow + 40));
    prism.setColorAt(1, QColor(51, 51, 51));
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.setBrush(prism);
    p.drawRoundedRect(QRectF(45, 14, 10, 72), 4, 4);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(204, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(WavePath(58, 94, 28, 11, -3 * turn, 1.5));
    p.setPen(QPen(QColor(0, 51, 204), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(WavePath(58, 94, 72, 11, -3 * turn + kPi / 2, 1.5));

    // Pulses riding into the splitter mark the flow.
    const double pulse = 6 + 38 * std::fmod(f / 25.0, 1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QPointF(pulse, 50), 2.5, 2.5);
    return image;
}

// Task clip: six frames of a purple pulse running along a fork: along the stem, then out
// as a red and a blue pulse on the two branches at once. Drawn without smoothing so that
// runs stay long.
QImage DrawTaskFrame(int f, const std::vector<QRgb>& palette)
{
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(kFace);
    QPainter p(&image);
    p.setPen(QPen(QColor(64, 64, 64), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF stem0(6, 24), fork(22, 24), up(42, 8), down(42, 40);
    p.drawLine(stem0, fork);
    p.drawLine(fork, up);
    p.drawLine(fork, down);

    p.setPen(Qt::NoPen);
    if (f < 3) {
        const QPointF at = stem0 + (fork - stem0) * (f / 2.5);
        p.setBrush(QColor(102, 51, 153));
        p.drawEllipse(at, 4, 4);
    } else {
        const double t = (f - 2) / 3.5;
        p.setBrush(QColor(255, 0, 0));
        p.drawEllipse(fork + (up - fork) * t, 4, 4);
        p.setBrush(QColor(0, 0, 255));
        p.drawEllipse(fork + (down - fork) * t, 4, 4);
    }
    p.end();
    return ToIndexed(image, palette);
}

SClip MakeAboutClip()
{
    SClip clip;
    clip.width = clip.height = 100;
    clip.microSecPerFrame = 33000;
    clip.palette = MakeFullPalette();
    for (int f = 0; f < 100; ++f)
        clip.frames.push_back(ToIndexed(DrawAboutFrame(f), clip.palette));
    return clip;
}

SClip MakeTaskClip()
{
    SClip clip;
    clip.width = clip.height = 48;
    clip.microSecPerFrame = 200000;
    clip.rle = true;
    clip.palette = {kFace, qRgb(64, 64, 64), qRgb(102, 51, 153), qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 0, 0)};
    for (int f = 0; f < 6; ++f)
        clip.frames.push_back(DrawTaskFrame(f, clip.palette));
    return clip;
}

QImage ToIconColours(const QImage& image);

// The application icon's art: a white wave that forks into a red and a blue channel on a
// rounded blue tile. Below 32 pixels only the fork remains, with thicker strokes.
QImage DrawIconArt(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const bool big = size >= 32;
    const double s = size / 32.0;
    p.scale(s, s);
    p.setPen(QPen(QColor(8, 24, 64), big ? 1.0 : 2.0));
    p.setBrush(QColor(28, 64, 128));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);

    p.setBrush(Qt::NoBrush);
    const double w = big ? 2.0 : 3.5;
    p.setPen(QPen(Qt::white, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (big)
        p.drawPath(WavePath(5, 14, 16, 6, 0, 1.0));
    else
        p.drawLine(QPointF(5, 16), QPointF(14, 16));
    p.setPen(QPen(QColor(255, 96, 64), w, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 16), QPointF(26, 7));
    p.setPen(QPen(QColor(96, 200, 255), w, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 16), QPointF(26, 25));
    p.end();
    return image;
}

// The window's icons keep to 256 colours, as the icon resources did.
QImage DrawIcon(int size) { return ToIconColours(DrawIconArt(size)); }

// The desktop's theme shows the icon at many sizes and on any background: full colour.
bool WriteThemeIcons(const QString& dir)
{
    for (int size : {16, 32, 48, 256})
        if (!DrawIconArt(size).save(dir + QString("theme-%1.png").arg(size)))
            return false;
    return true;
}

// 256 colours at most, one of them transparent: the picture's own colours when they fit,
// so nothing is dithered; otherwise Qt's reduction.
QImage ToIconColours(const QImage& image)
{
    QList<QRgb> table;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!table.contains(image.pixel(x, y)) && table.size() <= 256)
                table.append(image.pixel(x, y));
    if (table.size() > 256)
        return image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    return image.convertToFormat(QImage::Format_Indexed8, table, Qt::AvoidDither);
}

bool WriteFile(const QString& path, const Bytes& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeResources OUTPUT_FOLDER\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]) + '/';
    const bool ok = DrawIcon(32).save(dir + "icon128.png") && DrawIcon(16).save(dir + "icon130.png") &&
        WriteFile(dir + "clip135.avi", WriteAvi(MakeAboutClip())) &&
        WriteFile(dir + "clip137.avi", WriteAvi(MakeTaskClip())) && WriteThemeIcons(dir);
    if (!ok) {
        std::fprintf(stderr, "MakeResources: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
