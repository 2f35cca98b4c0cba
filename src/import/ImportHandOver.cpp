#include "ImportHandOver.h"

#include "ui/MainForm.h"
#include "ui/MainView.h"

#include <QTimer>

ImportHandOver::ImportHandOver(MainForm& form, WindowFront& front, Opener open, QObject* parent)
    : QObject(parent), m_form(form), m_front(front), m_open(std::move(open))
{}

bool ImportHandOver::busy() const
{
    return m_form.PopupOpen || m_front.modalWindowOpen();
}

HandOverTarget::Answer ImportHandOver::handOverFile(const QString& path)
{
    if (m_form.ended())
        return HandOverTarget::Answer::Busy;
    if (m_pending || busy()) {
        // Told where the user looks: the file manager that ran the
        // companion shows none of its output.
        m_form.sayBusyWhile([this] { return m_pending || busy(); });
        return HandOverTarget::Answer::Busy;
    }
    m_pending = true;
    m_path = path;
    // The window opens after the one who handed the file over has its answer.
    QTimer::singleShot(0, this, &ImportHandOver::openImport);
    return HandOverTarget::Answer::Taken;
}

void ImportHandOver::openImport()
{
    m_pending = false;
    if (m_form.ended() || busy())
        return;
    if (m_form.view().appearsMinimized())
        m_form.view().restoreNormal();
    m_front.bringToFront();
    m_open(m_path);
}
