/*
 * Sorts mouse and key input before QListView sees it and turns what matters to the program into
 * signals. Selection changes made by mouse or keyboard get their rule from selectionCommand, so
 * modifier keys cannot clear or toggle an entry. While the model has no rows, a hint is painted
 * over the viewport and also serves as the accessible description, and describe keeps the two in
 * step as rows come and go.
 */
#include "DirectoryListView.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

void DirectoryListView::setEmptyHint(const QString& hint)
{
    m_emptyHint = hint;
    // The accessible description has to be set before this call: it is kept for the time when the
    // list has entries, and a later one would be overwritten by the next describe.
    m_filledDescription = accessibleDescription();
    QAbstractItemModel* entries = model();
    for (auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(entries, changed, this, &DirectoryListView::describe);
    connect(entries, &QAbstractItemModel::modelReset, this, &DirectoryListView::describe);
    describe();
}

bool DirectoryListView::showsHint() const
{
    return !m_emptyHint.isEmpty() && model() && model()->rowCount() == 0;
}

void DirectoryListView::describe()
{
    const QString description = showsHint() ? m_emptyHint : m_filledDescription;
    // Screen readers are notified only of a real change, not of every row added to a list that
    // already has some.
    if (description != accessibleDescription()) {
        setAccessibleDescription(description);
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
    viewport()->update();
}

void DirectoryListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (!showsHint())
        return;
    // Halfway between the list's own colours, so that it reads as a note on
    // whatever colours the settings gave the list, and never as an entry.
    const QColor text = palette().color(QPalette::Text);
    const QColor base = palette().color(QPalette::Base);
    const QColor note((text.red() + base.red()) / 2, (text.green() + base.green()) / 2,
                      (text.blue() + base.blue()) / 2);
    // A scroll area's paint event belongs to its viewport, so the painter has to open there and
    // not on the widget.
    QPainter painter(viewport());
    QFont regular = font();
    regular.setBold(false);
    painter.setFont(regular);
    painter.setPen(note);
    const int margin = fontMetrics().averageCharWidth();
    painter.drawText(viewport()->rect().adjusted(margin, margin, -margin, -margin),
                     Qt::AlignCenter | Qt::TextWordWrap, m_emptyHint);
}

void DirectoryListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        if (event->button() == Qt::RightButton)
            Q_EMIT rightPressed();
        event->accept();
        return;
    }
    // Taken before the base class handles the press; afterwards the pressed entry would be the
    // selected one in any case, and a first press could not be told from a repeated one.
    const QModelIndex selected = selectedEntry();
    QListView::mousePressEvent(event);
    if (selected.isValid() && indexAt(event->position().toPoint()) == selected)
        Q_EMIT pressedOnSelected();
}

void DirectoryListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void DirectoryListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        if (event->button() == Qt::RightButton)
            Q_EMIT rightPressed();
        event->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

void DirectoryListView::keyPressEvent(QKeyEvent* event)
{
    // The focus frame marks the entry that Space selects; a list that was
    // reloaded has none until the focus arrives again.
    if (!currentIndex().isValid() && model()->rowCount() > 0) {
        const QModelIndex selected = selectedEntry();
        // NoUpdate moves the focus frame alone. The selection, and with it the number to dial,
        // stays as it is.
        selectionModel()->setCurrentIndex(selected.isValid() ? selected : model()->index(0, 0),
                                          QItemSelectionModel::NoUpdate);
    }
    // Reported before the base class acts on the key, so the receiver still sees the selection
    // from before it.
    if (const int character = typedCharacter(event))
        Q_EMIT characterTyped(character);
    QListView::keyPressEvent(event);
}

QItemSelectionModel::SelectionFlags DirectoryListView::selectionCommand(const QModelIndex& index,
                                                                        const QEvent*) const
{
    return index.isValid() ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate;
}

QModelIndex DirectoryListView::selectedEntry() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

// Returns 0 for a key without a character, such as an arrow, and nothing is reported then.
// Ctrl+Enter gives 13, Shift+Space 32 and a plain "a" 97.
int DirectoryListView::typedCharacter(const QKeyEvent* event)
{
    if (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier))
        return 0;
    switch (event->key()) {
    case Qt::Key_Space:
        return 32;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    default:
        return event->text().isEmpty() ? 0 : event->text().at(0).unicode();
    }
}
