#include "AtomicFile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace AtomicFile {

bool write(const QString& path, const QByteArray& contents, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Renaming over a folder would fail late and obscurely; say so plainly.
    if (QFileInfo(path).isDir())
        return fail(QStringLiteral("A folder of that name is in the way."));

    QSaveFile file(path);
    // Unbuffered, so that a write the disk refuses fails here and not in a
    // flush whose error the commit would not see.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    // A short write is tried again for the rest, so that a full disk shows
    // as the system's own reason rather than as a bare short count.
    qint64 done = 0;
    while (done < contents.size()) {
        const qint64 written = file.write(contents.constData() + done, contents.size() - done);
        if (written <= 0)
            break;
        done += written;
    }
    if (done != contents.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace AtomicFile
