// A second yardstick for start-up: the empty window with one line of text in
// a layout, as any window built with layouts has. Laying it out before it is
// shown measures the text, so it pays before its map what every such window
// pays: the font database built from the system's font configuration, a font
// loaded, a line shaped. The empty window never does.

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tarnivel Pro97"));
    window.setFixedSize(197, 286);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Select directory entry")));
    window.show();
    return QApplication::exec();
}
