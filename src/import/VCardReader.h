#pragma once

#include "import/Contact.h"
#include "platform/Result.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

// Reads the contacts of a vCard file, versions 2.1, 3.0 and 4.0: lines folded
// by a leading blank, quoted-printable values with soft line breaks, CHARSET
// parameters, escaped commas and semicolons, grouped properties, types given
// as TYPE= lists or, in 2.1, as bare words. Only names and telephone numbers
// are taken; everything else (photos, addresses, notes) is stepped over.
// The time taken grows with the file's length only.
namespace VCardReader {

// Whether bytes begin like a vCard file (blank lines and a byte order mark aside).
bool looksLikeVCard(QByteArrayView bytes);

// The contacts of every card; fails for a value in a broken encoding or a
// character set not known, and past Contact::MaxPhones or Contact::MaxInFile.
Result<QList<Contact>> read(QByteArrayView bytes);

} // namespace VCardReader
