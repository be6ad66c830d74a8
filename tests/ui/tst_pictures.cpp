// SPDX-License-Identifier: MIT

// The picture files, read back byte by byte: sizes, colour depths, palettes and masks.
#include <QFile>
#include <QImageReader>
#include <QTest>

#include <set>

namespace {

// Copies the bytes out instead of casting the pointer, because the fields may sit at unaligned
// addresses: the BMP header has 32-bit values at offsets 10 and 14. There is no bounds check here,
// so the caller must know that four bytes exist at the offset.
quint32 u32(const QByteArray& b, int at)
{
    quint32 v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}
quint16 u16(const QByteArray& b, int at)
{
    quint16 v;
    std::memcpy(&v, b.constData() + at, 2);
    return v;
}

// A file that cannot be opened comes back as an empty array, so icons() and sharedPicture() check
// the length before they look at any field.
QByteArray readPicture(const QString& name)
{
    QFile f(QStringLiteral(AMBREL_PICTURE_DIR "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// One image of an icon: its 4-bit indices and its mask, top row first.
struct IconImage {
    int size = 0;
    std::vector<int> index;
    std::vector<bool> transparent;
};

// Walks the icon directory and unpacks each image it points to. One failed check on an entry
// discards the images already unpacked as well, so icons() sees a wrong image count rather than a
// partial result.
std::vector<IconImage> parseIcon(const QByteArray& b)
{
    std::vector<IconImage> out;
    if (b.size() < 6 || u16(b, 0) != 0 || u16(b, 2) != 1)
        return out;
    const int count = u16(b, 4);
    for (int i = 0; i < count; ++i) {
        // The directory follows a 6-byte header with 16 bytes per entry, so the second entry
        // starts at 22.
        const int e = 6 + 16 * i;
        const int size = quint8(b[e]);
        const quint32 bytes = u32(b, e + 8);
        const quint32 offset = u32(b, e + 12);
        if (offset + bytes > quint32(b.size()))
            return {};
        const int h = int(offset);
        // The height in the bitmap header is twice the image's, since the colour rows and the mask
        // rows are stacked in one bitmap: 64 for a 32-pixel icon.
        if (u32(b, h) != 40 || int(u32(b, h + 4)) != size || int(u32(b, h + 8)) != 2 * size || u16(b, h + 14) != 4)
            return {};
        IconImage img;
        img.size = size;
        const int palette = h + 40;
        const int xor0 = palette + 16 * 4;
        // Rows are padded to whole 32-bit words. At four bits a pixel, 16 pixels take 8 bytes and
        // 32 take 16; a mask row takes 4 bytes at either size.
        const int xorStride = ((size * 4 + 31) / 32) * 4;
        const int and0 = xor0 + xorStride * size;
        const int andStride = ((size + 31) / 32) * 4;
        // The parts must fill the entry exactly. For 32 pixels that is 40 + 64 + 512 + 128 = 744
        // bytes.
        if (and0 + andStride * size != int(offset + bytes))
            return {};
        for (int y = 0; y < size; ++y) {
            const int row = size - 1 - y; // bottom-up
            for (int x = 0; x < size; ++x) {
                const quint8 pair = quint8(b[xor0 + row * xorStride + x / 2]);
                // The high nibble is the left pixel of the pair: 0x3A gives 3 at an even x and 10
                // at the odd x after it.
                img.index.push_back(x % 2 ? pair & 0x0f : pair >> 4);
                // A set mask bit means transparent, and the highest bit is the leftmost pixel: x =
                // 10 tests 0x20 in the row's second byte.
                img.transparent.push_back(quint8(b[and0 + row * andStride + x / 8]) & (0x80 >> (x % 8)));
            }
        }
        out.push_back(std::move(img));
    }
    return out;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot it is named after.
class TestPictures : public QObject
{
    Q_OBJECT
private slots:
    void icons_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* name :
             { "oscilloscope.ico", "lightbulb.ico", "globe.ico", "book.ico", "trefoil.ico", "shuttle.ico" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void icons()
    {
        QFETCH(QString, file);
        const QByteArray bytes = readPicture(file);
        QVERIFY(!bytes.isEmpty());
        const std::vector<IconImage> images = parseIcon(bytes);
        QCOMPARE(images.size(), size_t(2));
        // The order matters as well as the sizes: the reader below takes the first image and
        // expects 32 pixels.
        QCOMPARE(images[0].size, 32);
        QCOMPARE(images[1].size, 16);
        for (const IconImage& img : images) {
            const int n = img.size;
            // The corners are outside every figure: transparent, and black in the colour
            // data so that nothing shows through the mask.
            for (int at : { 0, n - 1, n * (n - 1), n * n - 1 }) {
                QVERIFY(img.transparent[size_t(at)]);
                QCOMPARE(img.index[size_t(at)], 0);
            }
            const size_t centre = size_t(n / 2 * n + n / 2);
            QVERIFY(!img.transparent[centre]);
            int opaque = 0;
            for (bool t : img.transparent)
                opaque += !t;
            // More than a quarter must be opaque: over 256 of 1024 pixels at size 32, over 64 of
            // 256 at size 16.
            QVERIFY2(opaque > n * n / 4, "the figure is too small");
            QVERIFY(opaque < n * n);
        }
        // The toolkit reads both images too.
        QImageReader reader(QStringLiteral(AMBREL_PICTURE_DIR "/") + file);
        QCOMPARE(reader.imageCount(), 2);
        const QImage first = reader.read();
        QCOMPARE(first.size(), QSize(32, 32));
        QVERIFY(first.hasAlphaChannel());
        QCOMPARE(qAlpha(first.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(first.pixel(16, 16)), 255);
    }

    void iconsDiffer()
    {
        std::set<QByteArray> seen;
        for (const char* name :
             { "oscilloscope.ico", "lightbulb.ico", "globe.ico", "book.ico", "trefoil.ico", "shuttle.ico" })
            QVERIFY2(seen.insert(readPicture(QString::fromLatin1(name))).second, name);
    }

    // The program's icon in the desktop's icon theme: every size shows the oscilloscope on a
    // transparent outside, and the two sizes the .ico has are its images pixel for pixel.
    void themeIcons_data()
    {
        QTest::addColumn<int>("size");
        for (int size : { 16, 22, 24, 32, 48, 64, 128, 256 })
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }
    void themeIcons()
    {
        QFETCH(int, size);
        QImage png(QStringLiteral(AMBREL_PICTURE_DIR "/oscilloscope-%1.png").arg(size));
        QCOMPARE(png.size(), QSize(size, size));
        // Has to come before the conversion, because ARGB32 has an alpha channel whatever the file
        // held.
        QVERIFY(png.hasAlphaChannel());
        png = png.convertToFormat(QImage::Format_ARGB32);
        for (const QPoint corner :
             { QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1) })
            QCOMPARE(qAlpha(png.pixel(corner)), 0);
        // Black screen, green grid, white wave, grey frame: each a good share of the picture.
        int black = 0, green = 0, white = 0, grey = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb p = png.pixel(x, y);
                // Partly transparent edge pixels are left out, so only solid colours count towards
                // the shares.
                if (qAlpha(p) != 255)
                    continue;
                const int r = qRed(p), g = qGreen(p), b = qBlue(p);
                black += r < 40 && g < 40 && b < 40;
                green += g > 90 && r < 40 && b < 40;
                white += r > 230 && g > 230 && b > 230;
                grey += r == g && g == b && r > 100 && r < 220;
            }
        // At 16 and 22 pixels the grid's lines fall between the pixels' centres.
        const int share = size * size / 25;
        QVERIFY2(black > share && (green > share / 2 || size <= 22) && white > share && grey > share,
                 qPrintable(
                     QStringLiteral("black %1 green %2 white %3 grey %4").arg(black).arg(green).arg(white).arg(grey)));

        if (size == 16 || size == 32) {
            QImageReader reader(QStringLiteral(AMBREL_PICTURE_DIR "/oscilloscope.ico"));
            QImage ico;
            // Stops at the first image of the wanted width. If there is none, the last one read
            // stays in ico and the size comparison fails.
            for (int i = 0; i < reader.imageCount() && ico.width() != size; ++i) {
                reader.jumpToImage(i);
                ico = reader.read();
            }
            QCOMPARE(ico.size(), QSize(size, size));
            // Both sides are brought to ARGB32 so that the comparison is about pixels and alpha,
            // not storage format.
            QCOMPARE(png, ico.convertToFormat(QImage::Format_ARGB32));
        }
    }

    void sharedPicture()
    {
        const QByteArray b = readPicture(QStringLiteral("globeword.bmp"));
        // The two headers take 14 + 40 bytes, so every fixed offset read below lies inside the
        // file.
        QVERIFY(b.size() > 54);
        QCOMPARE(b.left(2), QByteArray("BM"));
        const int dataOffset = int(u32(b, 10));
        QCOMPARE(u32(b, 14), 40u);
        QCOMPARE(int(u32(b, 18)), 78);
        QCOMPARE(int(u32(b, 22)), 79);
        QCOMPARE(u16(b, 28), quint16(8));
        QCOMPARE(u32(b, 30), 0u); // uncompressed
        QCOMPARE(u32(b, 46), 256u);
        QCOMPARE(dataOffset, 14 + 40 + 256 * 4);
        // Each row of 78 one-byte pixels is padded to 80, which makes 1078 + 6320 = 7398 bytes.
        // Passing this also guarantees that the palette loop stays within the data.
        QCOMPARE(b.size(), dataOffset + 80 * 79);
        std::set<quint32> colours;
        for (int i = 0; i < 256; ++i)
            colours.insert(u32(b, 54 + 4 * i) & 0xffffff);
        QCOMPARE(colours.size(), size_t(256));

        const QImage img(QStringLiteral(AMBREL_PICTURE_DIR "/globeword.bmp"));
        QCOMPARE(img.size(), QSize(78, 79));
        QCOMPARE(img.format(), QImage::Format_Indexed8);
        // Dark grey square, blue ocean and green land, a white word across the middle.
        const QColor corner = img.pixelColor(0, 0);
        QVERIFY(corner.red() == corner.green() && corner.green() == corner.blue() && corner.red() < 100);
        int white = 0, blue = 0, green = 0;
        for (int y = 0; y < 79; ++y)
            for (int x = 0; x < 78; ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c == Qt::white) {
                    ++white;
                    // Every pure white pixel must belong to the word, in rows 26 to 53; a single
                    // one elsewhere ends the test.
                    QVERIFY(y > 25 && y < 54);
                } else if (c.blue() > 150 && c.red() < 80)
                    ++blue;
                else if (c.green() > 150 && c.red() < 100 && c.blue() < 100)
                    ++green;
            }
        QVERIFY(white > 50);
        QVERIFY(blue > 1000);
        QVERIFY(green > 300);
    }
};

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
