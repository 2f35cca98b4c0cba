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
    if (file.write(contents) != contents.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace AtomicFile
