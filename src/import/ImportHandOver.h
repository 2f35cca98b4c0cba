#pragma once

#include "dialing/HandOverGate.h"
#include "import/ContactFile.h"
#include "platform/HandOver.h"

#include <QString>

#include <functional>

// A contacts file handed over by another program (tarnivel-open, which the
// file manager's "Open with" calls) opens the import window, as a file
// dropped on the list does. The file is read before the answer goes out, so
// that the one who asked learns whether its entries are shown, or why not.
// It is answered busy as every hand-over is (HandOverGate), and while another
// handed-over file waits for its window.
class ImportHandOver final : public HandOverGate, public HandOverFileTarget
{
    Q_OBJECT

public:
    // Opens the import window for what was read; the window, or nothing when
    // none opened.
    using Opener = std::function<QObject*(ContactSource source)>;

    ImportHandOver(FormFront& form, WindowFront& front, Opener open, QObject* parent = nullptr);

    HandOverFileTarget::Answer handOverFile(const QString& path) override;

private:
    Arrival whenArrived() const override;
    void drop() override;
    QObject* open() override;

    Opener m_open;
    ContactSource m_source;
};
