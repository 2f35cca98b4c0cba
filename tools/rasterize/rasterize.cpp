// Draws an SVG picture as PNG files of the sizes given, at build time, so that
// the program shows its pictures without loading an SVG renderer at start-up.
//
//   tarnivel-rasterize PICTURE.svg OUT_PREFIX SIZE...
//
// writes OUT_PREFIX-SIZE.png, SIZE pixels square, for each SIZE.

#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: tarnivel-rasterize PICTURE.svg OUT_PREFIX SIZE...\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "tarnivel-rasterize: %s is not a picture it can read\n", argv[1]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLatin1(argv[i]).toInt(&ok);
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "tarnivel-rasterize: %s is not a size\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            svg.render(&painter);
        }
        const QString out =
            QStringLiteral("%1-%2.png").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        if (!image.save(out, "PNG")) {
            std::fprintf(stderr, "tarnivel-rasterize: cannot write %s\n", qPrintable(out));
            return 1;
        }
    }
    return 0;
}
