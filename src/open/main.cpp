// tarnivel-open NUMBER: the handler of tel: links. It turns the link, or a
// number as people write it, into what the modem dials from the user's home
// region, and hands it to the running Tarnivel, which offers it in its
// Manual Dial box; nothing is dialed until the user presses OK there. When no
// Tarnivel runs, it starts one and hands the number over once it is up.
//
// tarnivel-open FILE: the "Open with" of contacts files (.vcf, .csv). The
// file's path goes to Tarnivel, which opens its import window for it.
//
// Exit status: 0 when Tarnivel took the number, or read the file and shows
// its entries; 1 when it was refused or could not be handed over, 2 for a
// wrong command line.

#include "dialing/LinkedDialingRules.h"
#include "open/CompanionArgument.h"
#include "platform/CommControl.h"
#include "platform/HandOver.h"
#include "platform/HandOverClient.h"
#include "platform/LockFileSingleCopy.h"
#include "platform/PhoneConnector.h"
#include "settings/Settings.h"
#include "shell/FileLocations.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

// A copy that we started has this long to take the single-copy lock.
constexpr int StartWaitMs = 10000;
// A running copy may still be at its start-up messages (a first start shows
// three); it has this long to begin taking numbers.
constexpr int StartUpWaitMs = 120000;
constexpr int RetryMs = 100;

const char Usage[] = "usage: tarnivel-open tel:NUMBER | NUMBER | FILE.vcf | FILE.csv\n"
                     "Hands the number to Tarnivel, which offers it in its Manual Dial box,\n"
                     "or the contacts file, which it shows in its import window.\n";

bool g_display = false;

void printLine(std::FILE* stream, const QString& text)
{
    std::fputs(qPrintable(QStringLiteral("tarnivel-open: ") + text + u'\n'), stream);
}

// A refusal: on the error output, and, since a browser gives the command no
// terminal, in a message box where there is a display.
int refuse(const QString& text)
{
    printLine(stderr, text);
    if (g_display) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Tarnivel Pro97"), text,
                        QMessageBox::Ok);
        box.setObjectName(QStringLiteral("refusal"));
        // The text quotes a link or a file's name: never read as markup.
        box.setTextFormat(Qt::PlainText);
        // Tarnivel's window is kept above others by default: the box that
        // explains why nothing happened must not open under it.
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    }
    return 1;
}

bool startTarnivel()
{
    QString program =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tarnivel"));
    if (!QFileInfo(program).isExecutable())
        program = QStandardPaths::findExecutable(QStringLiteral("tarnivel"));
    if (program.isEmpty())
        return false;
    // No arguments: the program tells the user it takes none. Started for a
    // link, it maps its window without taking the keyboard from the user,
    // as a running copy does for a hand-over.
    QProcess tarnivel;
    tarnivel.setProgram(program);
    tarnivel.setWorkingDirectory(QDir::homePath());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARNIVEL_STARTED_FOR_HANDOVER"), QStringLiteral("1"));
    tarnivel.setProcessEnvironment(environment);
    return tarnivel.startDetached();
}

} // namespace

int main(int argc, char* argv[])
{
    // Nobody would see a box drawn off screen, and it would wait for ever.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    g_display =
        (qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) &&
        platform != "offscreen" && platform != "minimal";
    std::unique_ptr<QCoreApplication> app(g_display ? new QApplication(argc, argv)
                                                    : new QCoreApplication(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("tarnivel-open"));

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() == 1 && (arguments.first() == u"--help" || arguments.first() == u"-h")) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (arguments.size() != 1) {
        std::fputs(Usage, stderr);
        return 2;
    }

    const std::optional<QString> named = CompanionArgument::contactsFileOf(arguments.first());
    QString file = named.value_or(QString());
    QString number; // what the modem dials, for a number
    if (named) {
        const QFileInfo info(file);
        if (!info.isFile() || !info.isReadable())
            return refuse(QStringLiteral("%1 is no contacts file that can be read. Nothing was "
                                         "imported.")
                              .arg(file.isEmpty() ? arguments.first() : file));
        // A link the user opened stands for its file: Tarnivel opens a file
        // itself, never through a last link.
        file = info.canonicalFilePath();
    } else {
        const FileLocations files =
            FileLocations::forThisProgram(QCoreApplication::applicationDirPath());
        const QString ini = QDir(files.dataFolder).filePath(QStringLiteral("TARNIVEL.INI"));
        const DialingRules rules = DialingRules::fromSettingsFile(ini);
        // A phone dials a number in international form as it is.
        const Settings settings = ReadSettings(ini);
        const bool phoneLine = PhoneDevice::isPhone(CommControl::deviceFor(
            settings.CommPort, settings.PortDevices.value(settings.CommPort)));
        // Every run makes one number dialable: the rules are linked in.
        const LinkedDialingRules engine;
        const Result<DialableNumber> dial =
            CompanionArgument::numberToHandOver(engine, rules, phoneLine, arguments.first());
        if (!dial)
            return refuse(dial.error().message + QStringLiteral(" Nothing was dialed."));
        number = dial.value().number;
        // Offered all the same: the user sees the number before anything is
        // dialed.
        if (!dial.value().doubt.isEmpty())
            printLine(stderr, dial.value().doubt);
    }
    // What the messages say nothing happened to.
    const QString nothing = file.isEmpty() ? QStringLiteral("Nothing was dialed.")
                                           : QStringLiteral("Nothing was imported.");

    const QString socket = HandOver::defaultSocketPath();
    if (socket.isEmpty())
        return refuse(QStringLiteral("There is no runtime folder (XDG_RUNTIME_DIR) to reach "
                                     "Tarnivel through. ") +
                      nothing);

    QElapsedTimer clock;
    clock.start();
    qint64 startedAt = -1;
    for (;;) {
        const HandOverClient::Result result = file.isEmpty()
                                                  ? HandOverClient::send(socket, number)
                                                  : HandOverClient::sendFile(socket, file);
        switch (result.outcome) {
        case HandOverClient::Outcome::Taken:
            printLine(
                stdout,
                file.isEmpty()
                    ? QStringLiteral("Tarnivel offers %1 in its Manual Dial box.").arg(number)
                    : QStringLiteral("Tarnivel shows the contacts of %1 in its import window.")
                          .arg(file));
            return 0;
        case HandOverClient::Outcome::Refused:
            if (result.detail == QLatin1StringView(HandOver::Busy)) {
                // Tarnivel says so in its own window: no box over it.
                printLine(stderr, file.isEmpty()
                                      ? QStringLiteral("Tarnivel is busy; nothing was dialed. Try "
                                                       "again once its dial is over or its window "
                                                       "is closed.")
                                      : QStringLiteral("Tarnivel is busy; nothing was imported. "
                                                       "Try again once its open window is "
                                                       "closed."));
                return 1;
            }
            // A file the program read and refused: its own words, as its
            // import window would have shown them.
            if (!result.message.isEmpty())
                return refuse(result.message);
            if (result.detail == QLatin1StringView(HandOver::NotYours))
                return refuse(QStringLiteral("%1 belongs to another user; Tarnivel imports only "
                                             "your own files. ")
                                  .arg(file) +
                              nothing);
            return refuse(
                QStringLiteral("Tarnivel refused %1 (%2). ")
                    .arg(file.isEmpty() ? QStringLiteral("the number") : file, result.detail) +
                nothing);
        case HandOverClient::Outcome::Unsafe:
            return refuse(result.detail + QStringLiteral(" Tarnivel is not asked through it. ") +
                          nothing);
        case HandOverClient::Outcome::NoAnswer:
            return refuse(QStringLiteral("Tarnivel did not answer. ") + nothing);
        case HandOverClient::Outcome::NoServer:
            break;
        }

        // Nobody listens yet. The single-copy lock tells whether a copy runs
        // (and will listen once its start-up is over) or one must be started.
        if (LockFileSingleCopy::heldByRunningCopy()) {
            if (clock.elapsed() > StartUpWaitMs)
                return refuse(QStringLiteral("Tarnivel is running but takes nothing from "
                                             "other programs. ") +
                              nothing);
        } else if (startedAt < 0) {
            if (!startTarnivel())
                return refuse(QStringLiteral("Tarnivel could not be started. ") + nothing);
            startedAt = clock.elapsed();
        } else if (clock.elapsed() - startedAt > StartWaitMs) {
            return refuse(QStringLiteral("Tarnivel did not start. ") + nothing);
        }
        QThread::msleep(RetryMs);
    }
}
