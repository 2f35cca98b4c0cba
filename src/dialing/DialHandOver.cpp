#include "DialHandOver.h"

#include "dialing/DialCycle.h"

DialHandOver::DialHandOver(FormFront& form, DialCycle& dial, WindowFront& front, QObject* parent)
    : HandOverGate(form, front, parent), m_dial(dial)
{}

HandOverTarget::Answer DialHandOver::handOver(const QString& number)
{
    if (refusedAsBusy())
        return Answer::Busy;
    m_number = number;
    hold();
    return Answer::Taken;
}

HandOverGate::Arrival DialHandOver::whenArrived() const
{
    // Something may have started between the answer and now.
    return busy() ? Arrival::Refused : Arrival::Now;
}

QObject* DialHandOver::open()
{
    // The box is modal: the number is held until it closes.
    m_dial.ManualDialHandedOver(m_number);
    return nullptr;
}
