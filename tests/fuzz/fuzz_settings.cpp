// libFuzzer target: any bytes as a settings file. Reading never fails, and a
// value written into the file always reads back as written.

#include "settings/BookKeys.h"
#include "settings/ProfileFile.h"
#include "settings/Settings.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray contents(reinterpret_cast<const char*>(data), qsizetype(size));
    ParseSettings(contents);
    const QByteArray written =
        ProfileFile::withValue(contents, SettingsSection, "CommPort", FormatSettingValue(5));
    if (ProfileFile::readInt(written, SettingsSection, "CommPort", 1) != 5)
        std::abort();
    // Nothing before the first section header changes: the program only ever
    // edits inside its own section or appends.
    const qsizetype header = contents.indexOf('[');
    if (!written.startsWith(contents.left(header < 0 ? contents.size() : header)))
        std::abort();
    // Removing keys takes lines out and adds none.
    const QByteArray removed =
        ProfileFile::withoutKeys(contents, BookKeys::Section, [](QByteArrayView) { return true; });
    if (removed.size() > contents.size() ||
        !removed.startsWith(contents.left(header < 0 ? contents.size() : header)))
        std::abort();
    return 0;
}
