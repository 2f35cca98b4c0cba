/*
 * Finds contacts in what a drag carries, as a local file with a contacts file's ending or as data
 * of a contacts MIME type, and hands them to a handler. The event filter asks offeredBy while the
 * drag moves and of when it drops; both look through the same two helpers, so a drag that was
 * accepted yields contacts when dropped. A file wins over data, and only its name is looked at
 * here, not its contents.
 */
#include "ContactDrop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {

QString contactsFileOf(const QMimeData* mime)
{
    if (!mime->hasUrls())
        return {};
    // The first match wins: of notes.txt, a.vcf and b.csv dropped together, only a.vcf is taken.
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile() &&
            ContactFile::formatOfName(url.toLocalFile()) != ContactFile::Format::Unknown)
            return url.toLocalFile();
    }
    return {};
}

QString contactsTypeOf(const QMimeData* mime)
{
    for (const QString& type : mime->formats()) {
        if (ContactFile::formatOfMimeType(type) != ContactFile::Format::Unknown)
            return type;
    }
    return {};
}

} // namespace

bool DroppedContacts::offeredBy(const QMimeData* mime)
{
    return mime && (!contactsFileOf(mime).isEmpty() || !contactsTypeOf(mime).isEmpty());
}

std::optional<DroppedContacts> DroppedContacts::of(const QMimeData* mime)
{
    if (!mime)
        return std::nullopt;
    DroppedContacts dropped;
    dropped.path = contactsFileOf(mime);
    if (!dropped.path.isEmpty()) {
        dropped.name = QFileInfo(dropped.path).fileName();
        dropped.format = ContactFile::formatOfName(dropped.path);
        return dropped;
    }
    const QString type = contactsTypeOf(mime);
    if (type.isEmpty())
        return std::nullopt;
    dropped.data = mime->data(type);
    dropped.format = ContactFile::formatOfMimeType(type);
    dropped.name = dropped.format == ContactFile::Format::Csv
                       ? QStringLiteral("The dropped CSV text")
                       : QStringLiteral("The dropped contacts");
    return dropped;
}

ContactDrop::ContactDrop(QWidget* widget, Others others, Handler handler)
    : QObject(widget), m_others(others), m_handler(std::move(handler))
{}

ContactDrop* ContactDrop::watch(QWidget* widget, Others others, Handler handler)
{
    auto* drop = new ContactDrop(widget, others, std::move(handler));
    widget->setAcceptDrops(true);
    widget->installEventFilter(drop);
    return drop;
}

bool ContactDrop::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (DroppedContacts::offeredBy(drag->mimeData())) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        if (m_others == Others::PassOn)
            return false;
        // Returning true after ignore() keeps the event from the widget, which might accept it;
        // returning false above lets the widget decide.
        drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::optional<DroppedContacts> dropped = DroppedContacts::of(drop->mimeData());
        if (!dropped) {
            if (m_others == Others::PassOn)
                return false;
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // The contacts are copied into the lambda because the event and its MIME data do not
        // outlive this call. With this as context, the handler does not run if the widget is
        // destroyed first.
        QTimer::singleShot(0, this, [this, contacts = *dropped] { m_handler(contacts); });
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
