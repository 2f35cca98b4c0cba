/*
 * Measures whether a control's text fits the space its style leaves for it, and lowers the font
 * size where it does not. roomOf works out text and space for each kind of control, textFits
 * compares the two for given font metrics, and the shrinkToFit functions try smaller sizes until
 * the comparison succeeds or the lower limit is reached. A control of another kind yields an empty
 * text, which counts as fitting, so its font is left alone.
 */
#include "TextFit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace TextFit {

namespace {

// The text a control shows, and the room it has for it beside its indicator
// or frame.
struct Room
{
    QString text;
    QSize size;
    bool wraps = false;
};

int metric(const QWidget* control, QStyle::PixelMetric which)
{
    return control->style()->pixelMetric(which, nullptr, control);
}

Room roomOf(const QWidget* control)
{
    if (auto* label = qobject_cast<const QLabel*>(control)) {
        // Rich text and pictures cannot be measured as plain text, so such a label reports no text
        // and is never shrunk.
        if (label->textFormat() == Qt::RichText || !label->pixmap().isNull())
            return {};
        const QRect inside = label->contentsRect();
        const int margin = label->margin();
        // An indent of -1 is half the width of an "x" on the aligned side.
        const int indent = label->indent() >= 0 ? label->indent()
                                                : label->fontMetrics().horizontalAdvance(u'x') / 2;
        // A centred label has no indent. On one 100 pixels wide inside, with no margin and an
        // indent of 3, left-aligned text gets 97 pixels and centred text all 100.
        const bool alignedOnOneSide = !(label->alignment() & Qt::AlignHCenter);
        return {label->text(),
                QSize(inside.width() - 2 * margin - (alignedOnOneSide ? indent : 0),
                      inside.height() - 2 * margin),
                label->wordWrap()};
    }
    if (auto* push = qobject_cast<const QPushButton*>(control)) {
        const int frame = metric(control, QStyle::PM_DefaultFrameWidth);
        const int margin = metric(control, QStyle::PM_ButtonMargin);
        return {push->text(),
                QSize(push->width() - 2 * (frame + margin), push->height() - 2 * frame)};
    }
    if (auto* option = qobject_cast<const QRadioButton*>(control)) {
        const int indicator = metric(control, QStyle::PM_ExclusiveIndicatorWidth) +
                              metric(control, QStyle::PM_RadioButtonLabelSpacing);
        return {option->text(), QSize(option->width() - indicator, option->height())};
    }
    if (auto* check = qobject_cast<const QCheckBox*>(control)) {
        const int indicator = metric(control, QStyle::PM_IndicatorWidth) +
                              metric(control, QStyle::PM_CheckBoxLabelSpacing);
        return {check->text(), QSize(check->width() - indicator, check->height())};
    }
    if (auto* box = qobject_cast<const QGroupBox*>(control)) {
        // The caption stands in the frame's top edge, with a little room on
        // each side.
        const int edge = 2 * metric(control, QStyle::PM_DefaultFrameWidth) +
                         control->fontMetrics().horizontalAdvance(u' ') * 2;
        // The edge is taken off on both sides: with a frame of 1 pixel and a space 3 wide it is 8,
        // so the caption loses 16.
        return {box->title(), QSize(box->width() - 2 * edge, box->height())};
    }
    return {};
}

bool textFits(const QFontMetrics& metrics, const Room& room, const QString& text)
{
    if (text.isEmpty())
        return true;
    if (room.wraps) {
        // The great height lets the text wrap into as many lines as it needs; the result is then
        // held against the real height. The width is checked as well, because a single word wider
        // than the room cannot wrap.
        const QRect needed = metrics.boundingRect(QRect(0, 0, room.size.width(), 100000),
                                                  Qt::TextWordWrap | Qt::TextShowMnemonic, text);
        return needed.width() <= room.size.width() && needed.height() <= room.size.height();
    }
    // With the mnemonic flag the "&" takes no width: "&Save" is measured as "Save".
    const QSize needed = metrics.size(Qt::TextShowMnemonic, text);
    return needed.width() <= room.size.width() && metrics.height() <= room.size.height();
}

bool allFit(const QWidget* control, const QFont& font, const QStringList& texts)
{
    // Measured with the font the control has now, as the candidate font is not set on it yet. The
    // room therefore stays the same for each size tried.
    const Room room = roomOf(control);
    const QFontMetrics metrics(font, control);
    for (const QString& text : texts) {
        if (!textFits(metrics, room, text))
            return false;
    }
    return true;
}

} // namespace

bool fits(const QWidget* control)
{
    const Room room = roomOf(control);
    return textFits(control->fontMetrics(), room, room.text);
}

void shrinkToFit(QWidget* control, const QStringList& texts)
{
    QFont font = control->font();
    // The point size is -1 for a font set in pixels; such a font is left as it is.
    const double original = font.pointSizeF();
    if (original <= 0)
        return;
    const double floor = original * MinimumScale;
    // Starts at the present size, so a text that fits changes nothing. From 7.8 points the limit
    // is 5.46, and the last size tried is 5.5; if even that is too large, the font stays there.
    // Sizes only go down: a shorter text later does not bring the larger font back.
    for (double size = original; size >= floor; size -= 0.1) {
        font.setPointSizeF(size);
        if (allFit(control, font, texts))
            break;
    }
    // An unchanged font is not set, so the control goes on inheriting its parent's.
    if (font.pointSizeF() != original)
        control->setFont(font);
}

void shrinkToFit(QWidget* window)
{
    // Searches children at every depth, so controls inside group boxes are covered too.
    for (QWidget* control : window->findChildren<QWidget*>()) {
        const Room room = roomOf(control);
        if (!room.text.isEmpty() && !fits(control))
            shrinkToFit(control, {room.text});
    }
}

} // namespace TextFit
