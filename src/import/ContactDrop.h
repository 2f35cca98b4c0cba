#pragma once

#include "import/ContactFile.h"

#include <QObject>

#include <functional>
#include <optional>

class QMimeData;
class QWidget;

// What a drop carries that can be imported: a contacts file (a file URL that
// ends in .vcf, .vcard or .csv), or contacts as data (text/vcard,
// text/x-vcard, text/csv), as an address book drags them.
struct DroppedContacts
{
    QString path;    // a file to read
    QByteArray data; // or the contacts themselves
    QString name;    // what messages call them
    ContactFile::Format format = ContactFile::Format::Unknown;

    // Whether mime carries contacts, without reading them.
    static bool offeredBy(const QMimeData* mime);
    static std::optional<DroppedContacts> of(const QMimeData* mime);
};

// Takes drops of contacts on a widget. On the list, every other drop is
// refused; on a text box, every other drop goes on to the box, so that text
// can still be dropped into it.
class ContactDrop final : public QObject
{
    Q_OBJECT

public:
    enum class Others
    {
        Refuse,
        PassOn,
    };
    using Handler = std::function<void(const DroppedContacts&)>;

    // The handler runs once the drop is over, so that the program dragged
    // from does not wait on a window or a message.
    static ContactDrop* watch(QWidget* widget, Others others, Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ContactDrop(QWidget* widget, Others others, Handler handler);

    Others m_others;
    Handler m_handler;
};
