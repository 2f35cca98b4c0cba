#pragma once

#include <QFont>
#include <QPalette>
#include <QRect>
#include <QWidget>

#include <cmath>

// The windows are laid out in twips, 1,440 to the inch, converted at the
// screen's logical resolution: 15 twips make a pixel at 96 dpi, and a screen
// set to a higher resolution gets a larger window rather than a smaller one.
class Twips
{
public:
    explicit Twips(const QWidget* widget) : m_dpi(widget->logicalDpiY()) {}
    explicit Twips(double dpi) : m_dpi(dpi) {}

    int px(double twips) const { return int(std::lround(twips * m_dpi / 1440.0)); }
    double fromPx(int pixels) const { return pixels * 1440.0 / m_dpi; }
    QRect rect(int left, int top, int width, int height) const
    {
        return QRect(px(left), px(top), px(width), px(height));
    }

private:
    double m_dpi;
};

// The light grey, black-lettered face of the program's dialogs.
inline void paintDialogGrey(QWidget* window)
{
    QPalette grey = window->palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    grey.setColor(QPalette::WindowText, Qt::black);
    grey.setColor(QPalette::ButtonText, Qt::black);
    window->setPalette(grey);
    window->setAutoFillBackground(true);
}

// Stands in for the 7.8 point "MS Sans Serif" of the layout: a plain sans
// face that every Linux desktop has, at the same point size.
inline QFont dialogFont(bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(7.8);
    font.setBold(bold);
    return font;
}
