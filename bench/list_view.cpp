// A yardstick for start-up: the tightest Qt program that shows what Tarnivel
// shows at start. It reads a directory file whole, splits it into lines the
// same way (CR LF, lone CR or lone LF; blank lines dropped), sorts them in the
// same order (a stable sort with a case-insensitive collator of the user's
// locale) and shows them in a QListView over a string model with uniform row
// sizes, in a window with Tarnivel's title and Tarnivel's list size.
//
// It decodes as Latin-1, which is Windows-1252 for the ASCII file of the
// benchmark, keeps each line as a string of its own, and compares line against
// line, so that the sort needs no memory beyond the lines: the same work done
// the plain Qt way.

#include <QApplication>
#include <QCollator>
#include <QFile>
#include <QListView>
#include <QStringListModel>

#include <algorithm>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QStringList lines;
    {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray contents = file.readAll();
        const char* p = contents.constData();
        const char* const end = p + contents.size();
        while (p < end) {
            const char* stop = p;
            while (stop < end && *stop != '\r' && *stop != '\n')
                ++stop;
            const QByteArrayView line(p, stop);
            if (std::any_of(line.begin(), line.end(), [](char c) { return c != ' '; }))
                lines.append(QString::fromLatin1(line));
            p = stop;
            if (p < end && *p == '\r')
                ++p;
            if (p < end && *p == '\n' && (p == stop || *stop == '\r'))
                ++p;
        }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(lines.begin(), lines.end(), [&collator](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });

    QStringListModel model(lines);
    lines.clear();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tarnivel Pro97"));
    window.setFixedSize(197, 286); // Tarnivel's window at 96 dots an inch
    QListView list(&window);
    list.setGeometry(13, 39, 172, 182); // and its list
    list.setUniformItemSizes(true);
    list.setModel(&model);
    window.show();
    return QApplication::exec();
}
