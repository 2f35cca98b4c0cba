// One change of the directory editor on a full-size directory: the new entry
// inserted at its sorted place and both directory files rewritten (goal:
// under 100 ms, writes included). Also the start-up load of the same file.

#include "directory/DirectoryFile.h"
#include "StartedForm.h"
#include "ui/DirectoryEditor.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <random>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // 32,766 entries, so that one more fills the list to its limit.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> letter('a', 'z');
    QByteArray directory;
    for (int i = 0; i < 32766; ++i) {
        QByteArray name;
        for (int j = 0; j < 12; ++j)
            name += char(j == 0 ? letter(random) - 32 : letter(random));
        directory += entryLine(name.constData(), QByteArray::number(5550000 + i).constData());
    }
    QElapsedTimer clock;
    clock.start();
    StartedForm s(directory);
    const double loadMs = double(clock.nsecsElapsed()) / 1e6;
    std::printf("start-up with %d entries (%lld bytes): %.1f ms\n", s.form.SSList1().count(),
                static_cast<long long>(directory.size()), loadMs);

    DirectoryEditor editor(s.form);
    std::vector<double> changes;
    for (int i = 0; i < 20; ++i) {
        editor.Text1 = QStringLiteral("Mmmm, New Entry %1").arg(i);
        editor.Text2 = QStringLiteral("555-0123");
        clock.restart();
        editor.cmdSave_Click();
        changes.push_back(double(clock.nsecsElapsed()) / 1e6);
        // Take it out again, unmeasured, so every change fills the list to its limit.
        for (int p = 0; p < s.form.SSList1().count(); ++p) {
            if (s.form.SSList1().at(p).startsWith(QStringLiteral("Mmmm, New Entry"))) {
                s.form.SSList1().removeAt(p);
                break;
            }
        }
    }
    std::sort(changes.begin(), changes.end());
    std::printf("one change (insert and both writes) on a list of %d entries: median %.1f ms, "
                "worst %.1f ms over %zu changes (goal: under 100 ms)\n",
                DirectoryList::MaxEntries, changes[changes.size() / 2], changes.back(),
                changes.size());
    return 0;
}
