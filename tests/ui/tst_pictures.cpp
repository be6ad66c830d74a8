// SPDX-License-Identifier: MIT

// The picture files, read back byte by byte: sizes, colour depths, palettes and masks; and
// the pictures as the windows show them, at 100 % and on finer screens.
#include "fakes.h"
#include "ui/app/mainform.h"
#include "ui/info/aboutform.h"
#include "ui/toolkit/picturebox.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QPainter>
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

// One image of an icon as its file holds it, and for the 4-bit ones their indices and mask,
// top row first.
struct IconImage {
    int size = 0;
    int bits = 0; // 0: a PNG
    QByteArray data;
    std::vector<int> index;
    std::vector<bool> transparent;
};

std::vector<IconImage> parseIcon(const QByteArray& b)
{
    std::vector<IconImage> out;
    if (b.size() < 6 || u16(b, 0) != 0 || u16(b, 2) != 1)
        return out;
    const int count = u16(b, 4);
    for (int i = 0; i < count; ++i) {
        const int e = 6 + 16 * i;
        const int size = quint8(b[e]) ? quint8(b[e]) : 256;
        const quint32 bytes = u32(b, e + 8);
        const quint32 offset = u32(b, e + 12);
        if (offset + bytes > quint32(b.size()))
            return {};
        const int h = int(offset);
        IconImage img;
        img.size = size;
        img.data = b.mid(h, int(bytes));
        if (img.data.startsWith("\x89PNG")) {
            out.push_back(std::move(img));
            continue;
        }
        if (u32(b, h) != 40 || int(u32(b, h + 4)) != size || int(u32(b, h + 8)) != 2 * size)
            return {};
        img.bits = u16(b, h + 14);
        if (img.bits != 4) {
            out.push_back(std::move(img));
            continue;
        }
        const int palette = h + 40;
        const int xor0 = palette + 16 * 4;
        const int xorStride = ((size * 4 + 31) / 32) * 4;
        const int and0 = xor0 + xorStride * size;
        const int andStride = ((size + 31) / 32) * 4;
        if (and0 + andStride * size != int(offset + bytes))
            return {};
        for (int y = 0; y < size; ++y) {
            const int row = size - 1 - y; // bottom-up
            for (int x = 0; x < size; ++x) {
                const quint8 pair = quint8(b[xor0 + row * xorStride + x / 2]);
                img.index.push_back(x % 2 ? pair & 0x0f : pair >> 4);
                img.transparent.push_back(quint8(b[and0 + row * andStride + x / 8]) & (0x80 >> (x % 8)));
            }
        }
        out.push_back(std::move(img));
    }
    return out;
}

// The image of an icon file with the given width, as the toolkit reads it.
QImage iconFileImage(const QString& file, int size)
{
    QImageReader reader(QStringLiteral(AMBREL_PICTURE_DIR "/") + file);
    for (int i = 0; i < reader.imageCount(); ++i) {
        reader.jumpToImage(i);
        const QImage image = reader.read();
        if (image.width() == size)
            return image.convertToFormat(QImage::Format_ARGB32);
    }
    return {};
}

// A picture box's picture as the screen shows it, in device pixels.
QImage shown(ambrel::PictureBox* box)
{
    const qreal ratio = box->devicePixelRatioF();
    const QRect c = box->contentsRect();
    const QRect area(QPoint(qRound(c.x() * ratio), qRound(c.y() * ratio)),
                     QSize(int(c.width() * ratio), int(c.height() * ratio)));
    QImage out = box->grab().toImage().convertToFormat(QImage::Format_ARGB32).copy(area);
    out.setDevicePixelRatio(1);
    return out;
}

// `image`, pixel for pixel, at the top left of an area of the box's background.
QImage onBackground(const QImage& image, QSize area, QColor background)
{
    QImage out(area, QImage::Format_ARGB32);
    out.fill(background);
    QPainter p(&out);
    QImage pixels = image;
    pixels.setDevicePixelRatio(1);
    p.drawImage(0, 0, pixels);
    p.end();
    return out;
}

} // namespace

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
        // The two images shown at 100 % first, then those of finer screens and large views.
        std::vector<int> sizes;
        for (const IconImage& img : images)
            sizes.push_back(img.size);
        QCOMPARE(sizes, std::vector<int>({ 32, 16, 24, 48, 64, 256 }));
        for (const IconImage& img : images) {
            const int n = img.size;
            if (n > 32) {
                // Smoothed edges: 32-bit colour with alpha, the largest as a PNG.
                QCOMPARE(img.bits, n == 256 ? 0 : 32);
                continue;
            }
            QCOMPARE(img.bits, 4);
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
            QVERIFY2(opaque > n * n / 4, "the figure is too small");
            QVERIFY(opaque < n * n);
        }
        // The toolkit reads every image too.
        QImageReader reader(QStringLiteral(AMBREL_PICTURE_DIR "/") + file);
        QCOMPARE(reader.imageCount(), int(images.size()));
        for (int i = 0; i < reader.imageCount(); ++i) {
            QVERIFY(reader.jumpToImage(i));
            const QImage img = reader.read();
            const int n = images[size_t(i)].size;
            QCOMPARE(img.size(), QSize(n, n));
            QVERIFY(img.hasAlphaChannel());
            QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
            QCOMPARE(qAlpha(img.pixel(n / 2, n / 2)), 255);
        }
    }

    // The images shown at 100 % are the ones the program has always shown.
    void unchangedAtOneX_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("image32");
        QTest::addColumn<QByteArray>("image16");
        const char* rows[][3] = {
            { "oscilloscope.ico", "4c3b1989af7f29f9", "5208e40c9bf58fd1" },
            { "lightbulb.ico", "669a4fd2e2761b86", "4a3a64421a203377" },
            { "globe.ico", "41dbc10ad60c5f9e", "4f26172a80b80504" },
            { "book.ico", "13da30c4e11faa3e", "ef4ee74bc73b77ef" },
            { "trefoil.ico", "00aac99daf741b48", "849fc1701ca601fe" },
            { "shuttle.ico", "b8ba9d02005cb92d", "aa88edb34547b49d" },
            { "globeword.bmp", "5d3c3da07f493599", "" },
        };
        for (const auto& row : rows)
            QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QByteArray(row[1]) << QByteArray(row[2]);
    }
    void unchangedAtOneX()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, image32);
        QFETCH(QByteArray, image16);
        const auto hash = [](const QByteArray& data) {
            return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().left(16);
        };
        const QByteArray bytes = readPicture(file);
        if (image16.isEmpty()) {
            QCOMPARE(hash(bytes), image32);
            return;
        }
        QByteArrayList seen;
        for (const IconImage& img : parseIcon(bytes))
            if (img.size == 32 || img.size == 16)
                seen << hash(img.data);
        QCOMPARE(seen, QByteArrayList({ image32, image16 }));
    }

    // The pictures of the windows as the screen shows them: at 100 % the images above pixel
    // for pixel; on a finer screen (this runs again at 150 % and 200 %) the images drawn for
    // it, with detail an enlargement of the 100 % image lacks.
    void shownPictures_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("file");
        const auto row = [](const char* tag, const char* window, const char* box, const char* file) {
            QTest::newRow(tag) << window << box << file;
        };
        row("main window, light bulb", "main", "Picture1", "lightbulb.ico");
        row("main window, second light bulb", "main", "Picture2", "lightbulb.ico");
        row("main window, globe", "main", "Picture3", "globe.ico");
        row("about window, shared picture", "about", "Picture1", "globeword.bmp");
    }
    void shownPictures()
    {
        QFETCH(QString, window);
        QFETCH(QString, box);
        QFETCH(QString, file);
        fakes::World world;
        std::unique_ptr<QWidget> w;
        if (window == QLatin1String("main"))
            w = std::make_unique<ambrel::MainForm>(world.environment());
        else
            w = std::make_unique<ambrel::AboutForm>();
        auto* picture = w->findChild<ambrel::PictureBox*>(box);
        QVERIFY(picture);
        const qreal ratio = picture->devicePixelRatioF();
        const bool icon = file.endsWith(QLatin1String(".ico"));
        const QImage oneX = icon ? iconFileImage(file, 32) : QImage(QStringLiteral(AMBREL_PICTURE_DIR "/") + file);
        QVERIFY(!oneX.isNull());
        const QColor background = picture->palette().color(picture->backgroundRole());

        const QImage seen = shown(picture);
        const QSize logical = picture->contentsRect().size();
        const QImage expectedOneX = onBackground(oneX, logical, background);
        if (qFuzzyCompare(ratio, 1.0)) {
            QCOMPARE(seen, expectedOneX);
            return;
        }
        const QImage enlarged = expectedOneX.scaled(seen.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QVERIFY2(seen != enlarged, "the 100 % picture, enlarged");
        const QString dense
            = icon ? file : QString(file).replace(QStringLiteral(".bmp"), QStringLiteral("@%1x.bmp").arg(ratio));
        const QImage fine
            = icon ? iconFileImage(file, qRound(32 * ratio)) : QImage(QStringLiteral(AMBREL_PICTURE_DIR "/") + dense);
        QVERIFY2(!fine.isNull(), qPrintable(QStringLiteral("no image of %1 at %2x").arg(dense).arg(ratio)));
        QCOMPARE(seen, onBackground(fine, seen.size(), background));
    }

    void iconsDiffer()
    {
        std::set<QByteArray> seen;
        for (const char* name :
             { "oscilloscope.ico", "lightbulb.ico", "globe.ico", "book.ico", "trefoil.ico", "shuttle.ico" })
            QVERIFY2(seen.insert(readPicture(QString::fromLatin1(name))).second, name);
    }

    // The program's icon in the desktop's icon theme: every size shows the oscilloscope on a
    // transparent outside, and the sizes the .ico has too are its images pixel for pixel.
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

        // The toolkit reads the .ico's 32-bit images by way of premultiplied alpha, which keeps
        // less of the colour of a faint edge pixel: compared as that.
        if (size != 22 && size != 128)
            QCOMPARE(png.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                     iconFileImage(QStringLiteral("oscilloscope.ico"), size)
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }

    // The shared picture at 100 %, and drawn again for finer screens, as many more pixels as
    // cover the same place.
    void sharedPicture_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1x") << "globeword.bmp" << 1.0 << QSize(78, 79);
        QTest::newRow("1.5x") << "globeword@1.5x.bmp" << 1.5 << QSize(117, 119);
        QTest::newRow("2x") << "globeword@2x.bmp" << 2.0 << QSize(156, 158);
    }
    void sharedPicture()
    {
        QFETCH(QString, file);
        QFETCH(double, scale);
        QFETCH(QSize, size);
        const QByteArray b = readPicture(file);
        QVERIFY(b.size() > 54);
        QCOMPARE(b.left(2), QByteArray("BM"));
        const int dataOffset = int(u32(b, 10));
        QCOMPARE(u32(b, 14), 40u);
        QCOMPARE(int(u32(b, 18)), size.width());
        QCOMPARE(int(u32(b, 22)), size.height());
        QCOMPARE(u16(b, 28), quint16(8));
        QCOMPARE(u32(b, 30), 0u); // uncompressed
        QCOMPARE(u32(b, 46), 256u);
        QCOMPARE(dataOffset, 14 + 40 + 256 * 4);
        QCOMPARE(b.size(), dataOffset + ((size.width() + 3) & ~3) * size.height());
        std::set<quint32> colours;
        for (int i = 0; i < 256; ++i)
            colours.insert(u32(b, 54 + 4 * i) & 0xffffff);
        QCOMPARE(colours.size(), size_t(256));

        const QImage img(QStringLiteral(AMBREL_PICTURE_DIR "/") + file);
        QCOMPARE(img.size(), size);
        QCOMPARE(img.format(), QImage::Format_Indexed8);
        // Dark grey square, blue ocean and green land, a white word across the middle.
        const QColor corner = img.pixelColor(0, 0);
        QVERIFY(corner.red() == corner.green() && corner.green() == corner.blue() && corner.red() < 100);
        int white = 0, blue = 0, green = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c == Qt::white) {
                    ++white;
                    QVERIFY(y > 25 * scale && y < 54 * scale);
                } else if (c.blue() > 150 && c.red() < 80)
                    ++blue;
                else if (c.green() > 150 && c.red() < 100 && c.blue() < 100)
                    ++green;
            }
        const double area = scale * scale;
        QVERIFY(white > 50 * area);
        QVERIFY(blue > 1000 * area);
        QVERIFY(green > 300 * area);
    }
};

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
