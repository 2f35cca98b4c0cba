/*
 * Builds icons from PNG resources named by picture and pixel size. Construction only indexes the
 * file names; a drawing is decoded when a pixmap is requested, then scaled and given its disabled
 * or selected look as needed. Painting goes through the same path, with the size first converted
 * to device pixels.
 */
#include "Pictures.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

// Decodes a drawing only when a size is asked for, and only the drawing that
// size needs: reading every drawing of every picture at start-up would cost
// more than drawing them from their SVG files.
class PictureEngine final : public QIconEngine
{
public:
    explicit PictureEngine(const QString& name)
    {
        const QDir pictures(QStringLiteral(":/icons"));
        const QString prefix = name + QLatin1Char('-');
        for (const QString& file :
             pictures.entryList({prefix + QStringLiteral("*.png")}, QDir::Files)) {
            bool ok = false;
            // For "dial-24.png" the prefix "dial-" and the four characters of ".png" are cut off,
            // leaving 24. A remainder that is not a number is skipped.
            const int size = QStringView(file).sliced(prefix.size()).chopped(4).toInt(&ok);
            if (ok && size > 0)
                m_drawings.insert(size, pictures.filePath(file));
        }
        m_sizes = m_drawings.keys();
        // Hash keys come in no particular order, and the binary search in pixmap() needs them
        // ascending.
        std::sort(m_sizes.begin(), m_sizes.end());
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        if (side <= 0 || m_sizes.isEmpty())
            return {};
        // The smallest drawing at least as large, else the largest.
        const auto larger = std::lower_bound(m_sizes.cbegin(), m_sizes.cend(), side);
        // With drawings of 16, 24 and 48, a side of 20 takes 24 and shrinks it, while 64 takes 48
        // and enlarges it.
        const int drawn = larger == m_sizes.cend() ? m_sizes.last() : *larger;
        QPixmap pixmap(m_drawings.value(drawn));
        if (drawn != side)
            pixmap = pixmap.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal && !pixmap.isNull()) {
            QStyleOption option;
            option.palette = QApplication::palette();
            pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        }
        return pixmap;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device()->devicePixelRatio();
        QPixmap drawn = pixmap(rect.size() * scale, mode, state);
        // Marks the pixels as device pixels: at a ratio of 2, a 16 by 16 rectangle gets a 32-pixel
        // drawing that still covers 16 logical pixels.
        drawn.setDevicePixelRatio(scale);
        painter->drawPixmap(rect, drawn);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int size : std::as_const(m_sizes))
            sizes.append({size, size});
        return sizes;
    }

    // A name that matches no drawing leaves the list empty, which makes the icon null.
    bool isNull() override { return m_sizes.isEmpty(); }
    QString key() const override { return QStringLiteral("TarnivelPicture"); }
    QIconEngine* clone() const override { return new PictureEngine(*this); }

private:
    QHash<int, QString> m_drawings; // size in pixels -> resource path
    QList<int> m_sizes;             // ascending
};

} // namespace

QIcon picture(const char* name)
{
    // The icon takes ownership of the engine.
    return QIcon(new PictureEngine(QString::fromLatin1(name)));
}
