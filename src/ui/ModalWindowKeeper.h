#pragma once

#include <QObject>

// A window manager may offer to minimize a modal window of ours (openbox
// gives every dialog the buttons, whatever the hints say), and with it the
// window it belongs to: the user would be left with nothing to click, as the
// modal window holds the program. Such a window comes straight back, its
// owner with it.
class ModalWindowKeeper final : public QObject
{
    Q_OBJECT

public:
    explicit ModalWindowKeeper(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
