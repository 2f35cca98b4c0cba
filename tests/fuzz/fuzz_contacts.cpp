// libFuzzer target: any bytes as a contacts file, read as vCard and as CSV.
// Reading never crashes or hangs, and a file that reads gives contacts with
// numbers.

#include "import/ContactFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const auto format : {ContactFile::Format::VCard, ContactFile::Format::Csv}) {
        const Result<ContactSource, ContactFailure> read =
            ContactFile::readData(bytes, QStringLiteral("fuzz"), format);
        if (!read)
            continue;
        const ContactSource& source = read.value();
        bool anyNumber = false;
        for (const Contact& contact : source.contacts)
            anyNumber = anyNumber || !contact.phones.isEmpty();
        if (!anyNumber)
            std::abort();
        if (source.isCsv) {
            // Every use of every column reads too.
            CsvColumns::Mapping mapping = source.mapping;
            for (CsvColumns::Column& column : mapping.columns)
                column.role = CsvColumns::Role::Number;
            [[maybe_unused]] const Result<QList<Contact>> contacts =
                CsvColumns::contacts(source.table, mapping);
        }
    }
    return 0;
}
