#pragma once

#include "import/Contact.h"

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

struct Result
{
    QList<Contact> contacts;
    bool isVCard = false; // the file holds at least one BEGIN:VCARD
    QString error;        // why the file cannot be read: a value in a broken encoding
};

// Whether bytes begin like a vCard file (blank lines and a byte order mark aside).
bool looksLikeVCard(QByteArrayView bytes);

Result read(QByteArrayView bytes);

} // namespace VCardReader
