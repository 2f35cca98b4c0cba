// A yardstick for start-up: an empty Qt window with Tarnivel's title and size
// that reads nothing. What Tarnivel takes beyond it is its own fixed cost.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tarnivel Pro97"));
    window.setFixedSize(197, 286);
    window.show();
    return QApplication::exec();
}
