/*
 * Takes a number from another program, answers at once, and opens the Manual Dial box from a
 * zero-delay timer on a later pass of the event loop. m_pending is set when a number is taken and
 * cleared on each way out of openManualDial(), so a second number arriving meanwhile gets Busy.
 */
#include "DialHandOver.h"

#include "dialing/DialCycle.h"
#include "ui/MainForm.h"
#include "ui/MainView.h"

#include <QTimer>

DialHandOver::DialHandOver(MainForm& form, DialCycle& dial, WindowFront& front, QObject* parent)
    : QObject(parent), m_form(form), m_dial(dial), m_front(front)
{}

bool DialHandOver::busy() const
{
    return m_form.dial().DialInProgress() || m_form.PopupOpen() || m_front.modalWindowOpen();
}

HandOverTarget::Answer DialHandOver::handOver(const QString& number)
{
    if (m_form.ended())
        return Answer::Busy;
    if (m_pending || busy()) {
        m_form.sayBusyWhile([this] { return m_pending || busy(); });
        return Answer::Busy;
    }
    m_pending = true;
    m_number = number;
    // The box waits for the user; the one who handed the number over is
    // answered first.
    QTimer::singleShot(0, this, &DialHandOver::openManualDial);
    return Answer::Taken;
}

void DialHandOver::openManualDial()
{
    if (m_form.ended()) {
        m_pending = false;
        return;
    }
    // Something may have started between the answer and now.
    if (busy()) {
        // Cleared before the busy message, whose condition asks only busy(): this number is
        // dropped, not kept for later.
        m_pending = false;
        m_form.sayBusyWhile([this] { return busy(); });
        return;
    }
    m_front.refuseFocus(true);
    if (m_form.view().appearsMinimized())
        m_form.view().restoreNormal();
    m_front.raiseWithoutFocus();
    m_dial.ManualDialHandedOver(m_number);
    m_front.refuseFocus(false);
    m_pending = false;
}
