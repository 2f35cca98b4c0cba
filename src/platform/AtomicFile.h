#pragma once

#include <QByteArray>
#include <QString>

// Replaces a whole file so that readers only ever see the old bytes or the new
// ones: the new contents go to a temporary file beside it, which is renamed
// over the old file once it is complete. A full disk or a killed process leaves
// the old file as it was.
namespace AtomicFile {

// True on success; otherwise false and, when error is given, why.
bool write(const QString& path, const QByteArray& contents, QString* error = nullptr);

} // namespace AtomicFile
