#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <functional>

// A Windows-style profile ("INI") file held in memory as its raw bytes.
// Section and key names match without regard to ASCII letter case. Editing
// keeps every byte that it does not have to change: other sections, other
// keys, comments, their order and their line ends.
namespace ProfileFile {

// The value text of a key, blanks around it dropped; *found turns false (and
// the result is empty) when the section or the key is missing.
QByteArray readValue(const QByteArray& contents, QByteArrayView section, QByteArrayView key,
                     bool* found);

// Every key line of a section as (name, value text), blanks around both
// dropped, in the file's order.
QList<QPair<QByteArray, QByteArray>> entries(const QByteArray& contents, QByteArrayView section);

// Reads a whole number the way the settings reader of the program always has:
// a missing section or key, or an empty value, gives defaultValue; otherwise an
// optional sign and the decimal digits after it give the number, and a text that
// begins with no number gives 0. The result saturates at the 32-bit limits.
qint32 readInt(const QByteArray& contents, QByteArrayView section, QByteArrayView key,
               qint32 defaultValue);

// The number at the start of a value text (already stripped of blanks).
qint32 parseLeadingInt(QByteArrayView text);

// The contents with key=value written into section: a present key gets the new
// value in its place, a missing key is added after the last line of its section,
// a missing section is added at the end of the file. Lines the program adds end
// in CR LF.
QByteArray withValue(const QByteArray& contents, QByteArrayView section, QByteArrayView key,
                     QByteArrayView value);

// The contents without the key lines of section whose name drop picks, each
// with its line end; every other byte stays, the section's header too.
QByteArray withoutKeys(const QByteArray& contents, QByteArrayView section,
                       const std::function<bool(QByteArrayView)>& drop);

} // namespace ProfileFile
