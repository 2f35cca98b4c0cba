#include "ImportHandOver.h"

#include "shell/FormFront.h"

#include <utility>

ImportHandOver::ImportHandOver(FormFront& form, WindowFront& front, Opener open, QObject* parent)
    : HandOverGate(form, front, parent), m_open(std::move(open))
{}

HandOverFileTarget::Answer ImportHandOver::handOverFile(const QString& path)
{
    if (refusedAsBusy())
        return {HandOver::Busy, {}};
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
    m_source = std::move(read).value();
    hold();
    return {};
}

HandOverGate::Arrival ImportHandOver::whenArrived() const
{
    // A dial begun in the moment since the file was taken: the window waits
    // until it is over, so that it takes no keyboard from the dial. Taken
    // means shown: a window that came up meanwhile does not stop it.
    return form().dial().DialInProgress() ? Arrival::Later : Arrival::Now;
}

void ImportHandOver::drop()
{
    m_source = {};
}

QObject* ImportHandOver::open()
{
    // Another file may be handed over as soon as this one's window is up.
    release();
    return m_open(std::exchange(m_source, {}));
}
