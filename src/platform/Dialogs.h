#pragma once

#include <QString>
#include <QStringList>

enum class MessageIcon
{
    None,
    Information,
    Exclamation,
    Critical,
};

// Modal message boxes, the text input box, the colour picker and the beep.
// Every message and beep of the program goes through here, so tests can answer
// each call at once and see them all in order.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // A message with one OK button; returns when the user has pressed it.
    virtual void message(const QString& title, const QString& text, MessageIcon icon) = 0;
    // A message with a button for each text (mnemonics as in "&Undo");
    // defaultButton is the one Enter presses. Returns the index of the button
    // pressed, or escapeButton when the box is closed or Escape pressed. A
    // question whose first answer destroys something names the keeping
    // answer as its default, so that Enter by habit loses nothing.
    virtual int choose(const QString& title, const QString& text, MessageIcon icon,
                       const QStringList& buttons, int escapeButton, int defaultButton = 0) = 0;
    // The typed text, or an empty text when the user cancels.
    virtual QString inputText(const QString& prompt, const QString& title,
                              const QString& defaultText) = 0;
    // The same box offering a text that another program handed over. It takes
    // no keys meant for the window the user is typing in: it asks for the
    // user's attention instead of taking the keyboard, and takes keys (Enter
    // for OK among them) only once the user has turned to it.
    virtual QString offeredText(const QString& prompt, const QString& title,
                                const QString& offered) = 0;
    // Colours are red + 256 * green + 65536 * blue; the picker starts from
    // start and returns it unchanged when the user cancels.
    virtual qint32 pickColour(qint32 start) = 0;
    virtual void beep() = 0;
};
