#pragma once

#include "dialing/DialHandOver.h"
#include "import/ContactFile.h"
#include "platform/HandOver.h"

#include <QObject>
#include <QString>

#include <functional>

class MainForm;

// A contacts file handed over by another program (tarnivel-open, which the
// file manager's "Open with" calls) opens the import window, as a file
// dropped on the list does. The file is read before the answer goes out, so
// that the one who asked learns whether its entries are shown, or why not.
// While a modal window or the Options popup is up, or another handed-over
// file waits for its window, the answer is busy, and the status panel says
// "Busy, please wait..." as for a dial request then.
class ImportHandOver final : public QObject, public HandOverFileTarget
{
    Q_OBJECT

public:
    // Shows what was read in the import window.
    // Opens the import window for what was read; the window, or nothing when
    // none opened.
    using Opener = std::function<QObject*(ContactSource source)>;

    ImportHandOver(MainForm& form, WindowFront& front, Opener open, QObject* parent = nullptr);

    HandOverFileTarget::Answer handOverFile(const QString& path) override;

    bool pending() const { return m_pending; }

private:
    bool busy() const;
    void openImport();

    MainForm& m_form;
    WindowFront& m_front;
    Opener m_open;
    ContactSource m_source;
    bool m_pending = false;
};
