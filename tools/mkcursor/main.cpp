// mkcursor: draws an SVG picture into a Windows cursor file (.cur), so the
// cursors are kept as editable drawings and built with the programs.
//
//   mkcursor <picture.svg> <size> <hot-x> <hot-y> <out.cur>
//
// The hot spot is given in the picture's own units (its view box) and scaled
// with it.
#include "config/ui/cursors.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: mkcursor <picture.svg> <size> <hot-x> <hot-y> <out.cur>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString input = QString::fromLocal8Bit(argv[1]);
    const int size = QByteArray(argv[2]).toInt();
    const double hotX = QByteArray(argv[3]).toDouble();
    const double hotY = QByteArray(argv[4]).toDouble();
    const QString output = QString::fromLocal8Bit(argv[5]);

    QSvgRenderer renderer(input);
    if (!renderer.isValid() || size < 1 || size > 256) {
        std::fprintf(stderr, "mkcursor: cannot draw %s at size %d\n", argv[1], size);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    const double scale = size / renderer.viewBoxF().width();
    const QPoint hotSpot(int(hotX * scale + 0.5), int(hotY * scale + 0.5));
    if (!writeCursorFile(output, image, hotSpot)) {
        std::fprintf(stderr, "mkcursor: cannot write %s\n", argv[5]);
        return 1;
    }
    return 0;
}
