// SPDX-License-Identifier: MIT

// Build-time tool: writes one image of an .ico file as a PNG, for the desktop's icon theme.
//   icontopng input.ico size output.png
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: icontopng input.ico size output.png\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    for (int i = 0; i < reader.imageCount(); ++i) {
        reader.jumpToImage(i);
        const QImage image = reader.read();
        if (image.width() == size && image.height() == size)
            return image.convertToFormat(QImage::Format_ARGB32).save(QString::fromLocal8Bit(argv[3]), "PNG") ? 0 : 1;
    }
    std::fprintf(stderr, "icontopng: no %dx%d image in %s\n", size, size, argv[1]);
    return 1;
}
