// The yardstick for start-up: a minimal Qt program that loads a directory
// file into a sorted list and shows it, and nothing else.

#include <QApplication>
#include <QFile>
#include <QListWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QFile file(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("TARNIVEL.DIR"));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        if (!text.trimmed().isEmpty())
            lines.append(QString::fromLatin1(text));
    }
    QListWidget list;
    list.setSortingEnabled(true);
    list.addItems(lines);
    list.resize(197, 286);
    list.show();
    return QApplication::exec();
}
