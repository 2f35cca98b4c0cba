// libFuzzer target: any bytes as a directory file. Loading never fails, and
// what a save writes loads back as the same lines in the same order.

#include "directory/AnsiText.h"
#include "directory/DirectoryFile.h"
#include "directory/DirectoryList.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray contents(reinterpret_cast<const char*>(data), qsizetype(size));
    DirectoryList list;
    list.load(DirectoryLines(contents));
    QByteArray saved;
    for (const QString& line : list.lines())
        saved += AnsiText::encode(line) + "\r\n";
    DirectoryList again;
    again.load(DirectoryLines(saved));
    if (again.lines() != list.lines())
        std::abort();
    return 0;
}
