#pragma once

#include "dialing/HandOverGate.h"
#include "platform/HandOver.h"

#include <QString>

class DialCycle;

// A number handed over by another program (a tel: link through
// tarnivel-open) is offered in the Manual Dial input box, so that nothing
// dials without the user's OK. The box says where the number came from, and
// takes no keys meant for the program the user is typing in: the user turns
// to it first. It is answered busy as every hand-over is (HandOverGate), and
// while another handed-over number waits in its box; a dial or a modal
// window begun between the answer and the box drops the number, and the
// status panel says busy.
class DialHandOver final : public HandOverGate, public HandOverTarget
{
    Q_OBJECT

public:
    DialHandOver(FormFront& form, DialCycle& dial, WindowFront& front, QObject* parent = nullptr);

    Answer handOver(const QString& number) override;

private:
    Arrival whenArrived() const override;
    QObject* open() override;

    DialCycle& m_dial;
    QString m_number;
};
