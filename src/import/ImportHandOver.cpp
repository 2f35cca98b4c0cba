#include "ImportHandOver.h"

#include "ui/MainForm.h"
#include "ui/MainView.h"

#include <QTimer>

#include <utility>

ImportHandOver::ImportHandOver(MainForm& form, WindowFront& front, Opener open, QObject* parent)
    : QObject(parent), m_form(form), m_front(front), m_open(std::move(open))
{}

bool ImportHandOver::busy() const
{
    // During a dial, as for a number: a window opened then would take the
    // keyboard from the dial, whose Escape aborts it.
    return m_form.dial().DialInProgress() || m_form.PopupOpen() || m_front.modalWindowOpen();
}

HandOverFileTarget::Answer ImportHandOver::handOverFile(const QString& path)
{
    if (m_form.ended())
        return {HandOver::Busy, {}};
    if (m_pending || busy()) {
        // Told where the user looks: the file manager that ran the
        // companion shows none of its output.
        m_form.sayBusyWhile([this] { return m_pending || busy(); });
        return {HandOver::Busy, {}};
    }
    Result<ContactSource, ContactFailure> read = ContactFile::readFile(path);
    if (!read) {
        // The one who asked tells the user; the program shows nothing.
        const ContactFailure& failure = read.error();
        switch (failure.kind) {
        case ContactFailure::Kind::NotAFile:
            return {HandOver::NotAFile, failure.message};
        case ContactFailure::Kind::NotYours:
            return {HandOver::NotYours, failure.message};
        case ContactFailure::Kind::Content:
            break;
        }
        return {HandOver::NotImported, failure.message};
    }
    m_pending = true;
    m_source = std::move(read).value();
    // The window opens after the one who handed the file over has its answer.
    QTimer::singleShot(0, this, &ImportHandOver::openImport);
    return {};
}

void ImportHandOver::openImport()
{
    if (m_form.ended()) {
        m_pending = false;
        m_source = {};
        return;
    }
    // A dial begun in the moment since the file was taken: the window waits
    // until it is over, so that it takes no keyboard from the dial.
    if (m_form.dial().DialInProgress()) {
        QTimer::singleShot(250, this, &ImportHandOver::openImport);
        return;
    }
    m_pending = false;
    ContactSource source = std::exchange(m_source, {});
    // Another program asked: the window comes up in front, but the keyboard
    // stays where the user is typing until the user turns to it.
    m_front.refuseFocus(true);
    if (m_form.view().appearsMinimized())
        m_form.view().restoreNormal();
    m_front.raiseWithoutFocus();
    // Taken means shown: a window that came up meanwhile does not stop it.
    QObject* shown = m_open(std::move(source));
    if (!shown) {
        m_front.refuseFocus(false);
        return;
    }
    connect(shown, &QObject::destroyed, this, [this] { m_front.refuseFocus(false); });
}
