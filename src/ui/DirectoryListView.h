#pragma once

#include <QListView>

class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

// The list SSList1. Only the left button selects and dials: a right press
// reports itself (it opens the directory editor), other buttons do nothing.
// One entry stays selected until the program clears the selection: no click,
// drag or key deselects or toggles it. A left press on the entry already
// selected is reported (a press that changes the selection reports itself
// through the model), and Enter and Space are reported before the list itself
// handles them.
class DirectoryListView final : public QListView
{
    Q_OBJECT

public:
    using QListView::QListView;

    // What an empty list shows in its middle, and what a screen reader is
    // told about it instead of the description it has with entries. Call it
    // once the model is set.
    void setEmptyHint(const QString& hint);
    QString emptyHint() const { return m_emptyHint; }

Q_SIGNALS:
    void pressedOnSelected();
    void rightPressed();
    void characterTyped(int character);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The second press of a double-click comes as this event alone.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Qt clears or toggles a single selection on Ctrl+click, Ctrl+Space, and
    // a press or drag into the empty area; here an entry reached is selected
    // and nothing else changes.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    QModelIndex selectedEntry() const;
    bool showsHint() const;
    void describe();
    // Enter and Space count with Shift or Ctrl held too, whatever text the
    // keyboard layout gives them then; with Alt they belong to the menus.
    static int typedCharacter(const QKeyEvent* event);

    QString m_emptyHint;
    QString m_filledDescription;
};
