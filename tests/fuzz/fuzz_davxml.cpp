// libFuzzer target: any bytes as a CardDAV server's 207 multistatus, and
// each card in it read as the import reads a vCard file. Reading never
// crashes or hangs, and what it keeps stays within its bounds.
//
// Random bytes seldom spell a multistatus, so an input whose first byte is
// odd is read as words of one instead: each byte below the count of pieces
// names a piece of a server's answer (an element, a status, a card, a DTD),
// any other byte stands for itself, all inside a multistatus element.

#include "books/DavXml.h"
#include "import/VCardReader.h"

#include <cstdlib>
#include <iterator>

namespace {

constexpr const char* Pieces[] = {
    "<d:response>",
    "</d:response>",
    "<d:href>",
    "</d:href>",
    "<d:status>",
    "</d:status>",
    "<d:propstat>",
    "</d:propstat>",
    "<d:prop>",
    "</d:prop>",
    "<d:resourcetype>",
    "</d:resourcetype>",
    "<d:collection/>",
    "<c:addressbook/>",
    "<d:displayname>",
    "</d:displayname>",
    "<c:addressbook-description>",
    "</c:addressbook-description>",
    "<d:getetag>",
    "</d:getetag>",
    "<d:getcontenttype>",
    "</d:getcontenttype>",
    "<d:sync-token>",
    "</d:sync-token>",
    "<c:address-data>",
    "</c:address-data>",
    "<d:current-user-principal>",
    "</d:current-user-principal>",
    "<c:addressbook-home-set>",
    "</c:addressbook-home-set>",
    "<x:other xmlns:x=\"urn:x\">",
    "</x:other>",
    "/ann/friends/jane.vcf",
    "https://dav.example.com/ann/",
    "HTTP/1.1 200 OK",
    "HTTP/1.1 404 Not Found",
    "HTTP/1.1 507 Insufficient Storage",
    "\"5e1f0c\"",
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane;;;\r\nTEL;TYPE=CELL:+1 212 555 0142\r\n",
    "END:VCARD\r\n",
    "TEL;ENCODING=QUOTED-PRINTABLE:=31=32=\r\n 3\r\n",
    "<![CDATA[",
    "]]>",
    "&amp;",
    "&#13;",
    "&e;",
    "<!DOCTYPE d:multistatus [<!ENTITY e \"ha\">]>",
    "<?xml version=\"1.0\"?>",
    "<!-- -->",
};
constexpr int PieceCount = int(std::size(Pieces));

QByteArray document(const QByteArray& bytes)
{
    if (bytes.isEmpty() || (static_cast<unsigned char>(bytes[0]) & 1) == 0)
        return bytes;
    QByteArray xml = "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\">";
    for (qsizetype i = 1; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < PieceCount)
            xml += Pieces[byte];
        else
            xml += char(byte);
    }
    return xml + "</d:multistatus>";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        document(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    DavXml::Limits limits;
    limits.maxResponses = 1000;
    limits.maxText = 512;
    limits.maxCard = qsizetype(16) * 1024;
    [[maybe_unused]] const bool refused = DavXml::refusesSyncToken(bytes, limits);
    const Result<DavXml::Multistatus, DavFailure> read = DavXml::parse(bytes, limits);
    if (!read) {
        if (read.error().message.isEmpty())
            std::abort();
        return 0;
    }
    const DavXml::Multistatus& multistatus = read.value();
    if (multistatus.responses.size() > limits.maxResponses ||
        multistatus.syncToken.size() > 4 * limits.maxText)
        std::abort();
    for (const DavXml::Response& response : multistatus.responses) {
        if (response.href.size() > limits.maxText || response.etag.size() > 4 * limits.maxText ||
            response.displayName.size() > limits.maxText ||
            response.addressData.size() > 4 * limits.maxCard)
            std::abort();
        if (!response.addressData.isEmpty()) {
            [[maybe_unused]] const Result<QList<Contact>> contacts =
                VCardReader::read(response.addressData);
        }
    }
    return 0;
}
