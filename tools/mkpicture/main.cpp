// mkpicture: draws an SVG picture into pixels for one size and device pixel
// ratio, in the stored form the window reads at start (see SkinPicture).
//
//   mkpicture <picture.svg> <width> <height> <dpr> <out.raw>
#include "ui/skinpicture.h"

#include <QGuiApplication>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: mkpicture <picture.svg> <width> <height> <dpr> <out.raw>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QSize size(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt());
    const double dpr = QByteArray(argv[4]).toDouble();
    const QImage image = SkinPicture::render(QString::fromLocal8Bit(argv[1]), size, dpr);
    if (image.isNull()) {
        std::fprintf(stderr, "mkpicture: cannot draw %s at %dx%d@%g\n", argv[1], size.width(),
                     size.height(), dpr);
        return 1;
    }
    QSaveFile out(QString::fromLocal8Bit(argv[5]));
    if (!out.open(QIODevice::WriteOnly) || out.write(SkinPicture::toRaw(image)) < 0 ||
        !out.commit()) {
        std::fprintf(stderr, "mkpicture: cannot write %s\n", argv[5]);
        return 1;
    }
    return 0;
}
