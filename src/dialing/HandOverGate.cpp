#include "HandOverGate.h"

#include "shell/FormFront.h"

#include <QTimer>

HandOverGate::HandOverGate(FormFront& form, WindowFront& front, QObject* parent)
    : QObject(parent), m_form(form), m_front(front)
{}

bool HandOverGate::busy() const
{
    // During a dial, whatever comes: a window opened then would take the
    // keyboard from the dial, whose Escape aborts it.
    return m_form.dial().DialInProgress() || m_form.PopupOpen() || m_front.modalWindowOpen();
}

bool HandOverGate::refusedAsBusy()
{
    if (m_form.ended())
        return true;
    if (m_pending || busy()) {
        // Told where the user looks: the program that handed it over may
        // show none of its answer.
        m_form.sayBusyWhile([this] { return m_pending || busy(); });
        return true;
    }
    return false;
}

void HandOverGate::hold()
{
    m_pending = true;
    // The window waits for the user; the one who handed it over is answered
    // first.
    QTimer::singleShot(0, this, &HandOverGate::arrive);
}

void HandOverGate::arrive()
{
    if (m_form.ended()) {
        m_pending = false;
        drop();
        return;
    }
    switch (whenArrived()) {
    case Arrival::Now:
        break;
    case Arrival::Later:
        QTimer::singleShot(250, this, &HandOverGate::arrive);
        return;
    case Arrival::Refused:
        m_pending = false;
        drop();
        m_form.sayBusyWhile([this] { return busy(); });
        return;
    }
    m_front.refuseFocus(true);
    if (m_form.view().appearsMinimized())
        m_form.view().restoreNormal();
    m_front.raiseWithoutFocus();
    QObject* shown = open();
    m_pending = false;
    if (!shown) {
        m_front.refuseFocus(false);
        return;
    }
    connect(shown, &QObject::destroyed, this, [this] { m_front.refuseFocus(false); });
}
