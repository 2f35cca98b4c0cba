#pragma once

#include "platform/WindowFront.h"

#include <QObject>

class FormFront;

// The rules every hand-over from another program follows, whatever it hands
// over (a number, a contacts file):
// - While a dial runs, or a modal window or the Options popup is up, or an
//   earlier hand-over is held for its window, it is answered busy, as any
//   dial request is then: "Busy, please wait..." in the status panel while it
//   lasts. An ended program takes nothing.
// - A taken hand-over is held, and its window comes up only after the one who
//   handed it over has its answer.
// - The main window then comes up in front, restored from its icon, but the
//   keyboard stays where the user is typing until the user turns to the
//   window that came up for the hand-over.
// Each kind of hand-over says what it takes, whether its window may come up
// once the answer is out, and opens that window.
class HandOverGate : public QObject
{
    Q_OBJECT

public:
    // A taken hand-over is held for its window, or its window is up.
    bool pending() const { return m_pending; }

protected:
    HandOverGate(FormFront& form, WindowFront& front, QObject* parent);

    // What a held hand-over does once the answer is out.
    enum class Arrival
    {
        Now,     // its window comes up
        Later,   // it waits a moment and asks again
        Refused, // it is dropped, and the status panel says busy
    };

    FormFront& form() const { return m_form; }
    // A dial runs, or a modal window or the Options popup is up.
    bool busy() const;
    // Whether a hand-over must be answered busy now; says so while it lasts.
    bool refusedAsBusy();
    // Holds the hand-over taken; its window comes up after the answer.
    void hold();
    // No longer held, though its window may still be coming up.
    void release() { m_pending = false; }

    virtual Arrival whenArrived() const = 0;
    // Drops what was held, which no window will show.
    virtual void drop() {}
    // Opens the hand-over's window, with the main window already in front;
    // the window while it is up, or nothing once it has closed or when none
    // opened. The keyboard is given back when it is gone.
    virtual QObject* open() = 0;

private:
    void arrive();

    FormFront& m_form;
    WindowFront& m_front;
    bool m_pending = false;
};
