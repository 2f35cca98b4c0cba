#pragma once

#include "platform/HandOver.h"
#include "platform/WindowFront.h"

#include <QObject>
#include <QString>

class DialCycle;
class MainForm;

// A number handed over by another program (a tel: link through
// tarnivel-open) is offered in the Manual Dial input box, so that nothing
// dials without the user's OK. The box says where the number came from, and
// takes no keys meant for the program the user is typing in: the user turns
// to it first. While a dial runs, or a modal window or the Options popup is
// up, or another handed-over number waits in its box, a hand-over is answered
// as any dial request is then: "Busy, please wait..." in the status panel,
// and no box.
class DialHandOver final : public QObject, public HandOverTarget
{
    Q_OBJECT

public:
    DialHandOver(MainForm& form, DialCycle& dial, WindowFront& front, QObject* parent = nullptr);

    Answer handOver(const QString& number) override;

    // A taken number waits for its box, or its box is up.
    bool pending() const { return m_pending; }

private:
    bool busy() const;
    void openManualDial();

    MainForm& m_form;
    DialCycle& m_dial;
    WindowFront& m_front;
    QString m_number;
    bool m_pending = false;
};
