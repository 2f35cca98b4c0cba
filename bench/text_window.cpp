// A second yardstick for start-up: the empty window with one line of text in
// it. It pays what every window that shows text pays (the font database built
// from the system's font configuration, a font loaded, a line shaped), which
// the empty window never does.

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Select directory entry"));
    window.setWindowTitle(QStringLiteral("Tarnivel Pro97"));
    window.setFixedSize(197, 286);
    window.show();
    return QApplication::exec();
}
