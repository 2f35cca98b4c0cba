#pragma once

#include "dialing/DialHandOver.h"
#include "platform/HandOver.h"

#include <QObject>
#include <QString>

#include <functional>

class MainForm;

// A contacts file handed over by another program (tarnivel-open, which the
// file manager's "Open with" calls) opens the import window, as a file
// dropped on the list does. While a modal window or the Options popup is up,
// or another handed-over file waits for its window, the answer is busy, and
// the status panel says "Busy, please wait..." as for a dial request then.
class ImportHandOver final : public QObject, public HandOverFileTarget
{
    Q_OBJECT

public:
    using Opener = std::function<void(const QString& path)>;

    ImportHandOver(MainForm& form, WindowFront& front, Opener open, QObject* parent = nullptr);

    HandOverTarget::Answer handOverFile(const QString& path) override;

    bool pending() const { return m_pending; }

private:
    bool busy() const;
    void openImport();

    MainForm& m_form;
    WindowFront& m_front;
    Opener m_open;
    QString m_path;
    bool m_pending = false;
};
