/*
 * Builds a modal dialog of fixed size from a picture, a title, a version line and an OK button,
 * placed in twips converted to pixels for this widget. The constructor does all the work: it sets
 * up the children, centres the dialog, then fits the text.
 */
#include "AboutBox.h"

#include "platform/Twips.h"
#include "ui/Pictures.h"
#include "ui/TextFit.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

// Asking for the title bar alone leaves out the close box; OK or Escape ends the dialog.
AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmVoskAbt"));
    setWindowTitle(QStringLiteral("Tarnivel Pro97"));
    setModal(true);
    const Twips t(this);
    setFixedSize(t.px(4188), t.px(1560));
    paintDialogGrey(this);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    // The :: is needed because the local pointer hides the function of the same name.
    picture->setPixmap(::picture("tarnivel").pixmap(t.px(384), t.px(384)));
    picture->setGeometry(t.rect(325, 440, 384, 384));

    auto* title = new QLabel(QStringLiteral("Tarnivel Pro97"), this);
    title->setObjectName(QStringLiteral("Label1"));
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(13.8);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(t.rect(1092, 96, 2028, 324));

    // Under the title, in the room between the icon and the button.
    auto* version = new QLabel(QStringLiteral("Version ") + QStringLiteral(TARNIVEL_VERSION), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    version->setTextFormat(Qt::PlainText);
    version->setFont(dialogFont(false));
    version->setAlignment(Qt::AlignCenter);
    version->setGeometry(t.rect(1092, 540, 2028, 264));

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setFont(dialogFont(true));
    ok->setGeometry(t.rect(3375, 450, 612, 444));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Centred on the screen, whatever the main window's place.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        // Adding the screen's own origin keeps the dialog on that screen: with the screen at x
        // 1920 and 1920 wide, a dialog 400 wide goes to 1920 + 760 = 2680.
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    // Comes last, when each child has its text, font and geometry.
    TextFit::shrinkToFit(this);
}
