#include "Shell.h"

#include "directory/DirectoryFile.h"
#include "directory/DirectoryStore.h"
#include "platform/AtomicFile.h"
#include "platform/Dialogs.h"
#include "platform/PhoneConnector.h"
#include "platform/Platform.h"
#include "settings/Settings.h"
#include "settings/SettingsStore.h"
#include "shell/FormFront.h"
#include "shell/ProgramConstants.h"

#include <memory>

namespace {

// At the first start, a phone paired with this computer is worth a word:
// nothing else says that a port can stand for one. The Bluetooth service is
// asked without waiting, and the word comes with its answer, if a phone is
// paired and no dial runs then.
void tellOfPairedPhones(FormFront& f)
{
    PhoneConnector& phones = f.platform().phones;
    auto answers = std::make_shared<QList<QMetaObject::Connection>>();
    auto done = [answers] {
        for (const QMetaObject::Connection& answer : *answers)
            QObject::disconnect(answer);
    };
    answers->append(QObject::connect(
        &phones, &PhoneConnector::phonesListed, &f, [&f, done](const QList<PairedPhone>& paired) {
            done();
            if (paired.isEmpty() || f.ended() || f.dial().DialInProgress())
                return;
            QStringList names;
            for (const PairedPhone& phone : paired.first(std::min<qsizetype>(paired.size(), 3)))
                names << phone.name;
            f.platform().dialogs.message(
                f.constants().AppTitle,
                QStringLiteral("A phone paired with this computer (%1) can place the calls "
                               "Tarnivel dials. To use it, open Settings Change..., right-click "
                               "a port button (or press the Menu key on it) and choose the "
                               "phone.")
                    .arg(names.join(QStringLiteral(", "))),
                MessageIcon::Information);
        }));
    answers->append(QObject::connect(&phones, &PhoneConnector::listFailed, &f, [done] { done(); }));
    phones.listPhones();
}

} // namespace

Shell::Shell(FormFront& form) : m_form(form) {}

bool Shell::StartUp(const QStringList& arguments)
{
    FormFront& f = m_form;
    Platform& p = f.platform();
    WindowView& view = f.view();

    f.setCaption(QStringLiteral("Tarnivel Pro97"));

    if (!p.singleCopy.acquire()) {
        // Keep the message above whatever window the user is looking at.
        view.setTopmost(true);
        p.dialogs.message(ApplicationTitle, QStringLiteral("Tarnivel Pro97 is already running."),
                          MessageIcon::Exclamation);
        f.markEnded();
        return false;
    }

    const ProgramConstants& c = f.constants();
    // A save killed before its rename left its temporary file beside the
    // file, which is itself whole. This copy alone saves them from here on.
    AtomicFile::removeLeftovers({c.DirectoryFilePath, c.MirrorFilePath, c.IniFilePath});

    f.setDialPrompt(QStringLiteral("Lift telephone handset"));

    // Whether this is a first run is decided by the file as it was at start:
    // reading it creates nothing.
    const bool settingsFileExisted = FileExists(f.settingsStore().path());
    LoadSettings();
    if (f.ended())
        return false;

    view.centreOnScreen();

    f.setTip(QStringLiteral("Move mouse for tips here"));
    f.setStatus(QStringLiteral("Select directory entry"));

    // Every message waits for its OK, and events are handled meanwhile: a
    // termination signal or the session ending may have ended the program,
    // and then start-up goes no further: no other message, no help, no write.
    auto say = [&f, &p](const QString& text, MessageIcon icon) {
        p.dialogs.message(f.constants().AppTitle, text, icon);
        return !f.ended();
    };

    if (!arguments.isEmpty()) {
        if (!say(QStringLiteral("Tarnivel Pro97 does not use command line switches."),
                 MessageIcon::Information) ||
            !say(QStringLiteral("Use Settings item on button bar menu."), MessageIcon::Information))
            return false;
    }

    // Something other than an ordinary file where the directory file belongs
    // (a folder, a pipe) is no missing file: it cannot be read, and nothing
    // replaces it.
    DirectoryStore& directory = f.directory();
    if (directory.presentOnDisk()) {
        const Result<void> loaded = directory.load();
        if (!loaded) {
            if (!say(QStringLiteral("Unable to read %1:\n%2")
                         .arg(f.constants().DirectoryFilePath, loaded.error().message),
                     MessageIcon::Exclamation))
                return false;
        } else if (const int aside = directory.list().overflowCount(); aside > 0) {
            if (!say(QStringLiteral("%1 holds more than %2 entries. The list shows the first %2; "
                                    "the other %3 stay in the file and are kept by every save.")
                         .arg(f.constants().DirectoryFilePath)
                         .arg(DirectoryList::MaxEntries)
                         .arg(aside),
                     MessageIcon::Information))
                return false;
        }
    } else {
        if (!say(QStringLiteral("Can't locate ") + f.constants().DirectoryFilePath,
                 MessageIcon::Information) ||
            !say(QStringLiteral("Starting new empty ") + f.constants().DirectoryFilePath +
                     QStringLiteral(" file."),
                 MessageIcon::Information))
            return false;
    }

    view.appendWindowMenu({
        {},
        {QStringLiteral("&Scratch Pad"), FormFront::CommandScratchPad},
        {},
        {QStringLiteral("Ho&t Caption Info..."), FormFront::CommandHotCaptionInfo},
        {},
        {QStringLiteral("&Help..."), FormFront::CommandHelp},
        {QStringLiteral("&About..."), FormFront::CommandAbout},
    });

    if (!settingsFileExisted) {
        if (!say(QStringLiteral("Use settings menu to change default values."),
                 MessageIcon::Information))
            return false;
        p.help.showContents(f.constants().HelpFilePath);
        f.setMnuOntop(true);
        f.settingsStore().setAlwaysOnTop(true);
        tellOfPairedPhones(f);
    }
    return true;
}

void Shell::LoadSettings()
{
    FormFront& f = m_form;
    f.settingsStore().load();
    Settings& s = f.settingsStore().values();
    f.setMnuMinimize(s.MinimizeOnUse);
    f.setMnuOntop(s.AlwaysOnTop);
    f.setMnuActiveCap(s.ActiveCaption);
    f.setListAppearance(s.Forecolor, s.Backcolor, s.BoldFont == -1);
    if (s.DialWaitSecs > 9 || s.DialWaitSecs < 0) {
        f.platform().dialogs.message(f.constants().AppTitle,
                                     QStringLiteral("Invalid DialWait entry in INI file."),
                                     MessageIcon::Exclamation);
        s.DialWaitSecs = 3;
    }
    if (s.Speakerphone != 0)
        f.setDialPrompt(QStringLiteral("Turn on speakerphone"));
}

bool Shell::CloseRequest(CloseReason reason)
{
    FormFront& f = m_form;
    if (f.ended())
        return true;
    if ((reason == WindowClose || reason == ProgramClose) && f.dial().DialInProgress()) {
        f.dial().requestAbort();
        f.setProgressText(f.constants().BusyText);
        f.setStatus(f.constants().BusyText);
        f.dial().setDelayedUnload(true);
        f.platform().dialogs.message(f.constants().AppTitle,
                                     QStringLiteral("Program will exit after modem hangup."),
                                     MessageIcon::Information);
        return false;
    }
    if (reason == SessionEnding) {
        f.platform().dialogs.message(f.constants().AppTitle,
                                     QStringLiteral("Please exit Windows again."),
                                     MessageIcon::Information);
        ExitCommand();
        return false;
    }
    // The window unloads, and its unload ends the program.
    EndProgram();
    return true;
}

void Shell::ExitCommand()
{
    FormFront& f = m_form;
    f.view().focusList();
    f.platform().help.quit();
    f.platform().bell.setEnabled(true);
    CloseRequest(ProgramClose);
}

void Shell::EndProgram()
{
    FormFront& f = m_form;
    if (f.ended())
        return;
    f.markEnded();
    f.platform().help.quit();
    f.platform().bell.setEnabled(true);
    f.platform().program.endNow();
}

void Shell::CheckDelayedUnload()
{
    DialStatus& dial = m_form.dial();
    if (!dial.DelayedUnload())
        return;
    dial.setDelayedUnload(false);
    EndProgram();
}
