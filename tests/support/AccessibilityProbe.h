#pragma once

#include <QAccessible>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QStringList>

// Qt sends no accessibility events until assistive technology is listening;
// the platform's switch for that is not public, so the probe uses it as Qt's
// own accessibility tests do.
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

// Plays the screen reader inside the test: switches accessibility on and
// keeps, for each object, the names it announced, read the moment each
// NameChanged event arrived, as a screen reader reads them.
class AccessibilityProbe
{
public:
    // False when the platform offers no accessibility at all.
    static bool start()
    {
        QPlatformAccessibility* platform =
            QGuiApplicationPrivate::platformIntegration()->accessibility();
        if (!platform)
            return false;
        platform->setActive(true);
        QAccessible::installUpdateHandler(&AccessibilityProbe::heard);
        return QAccessible::isActive();
    }

    static QStringList namesAnnounced(QObject* object) { return announced().value(object); }
    static void forget() { announced().clear(); }

    // What a screen reader reads from the object now.
    static QString text(QObject* object, QAccessible::Text which)
    {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
        return face ? face->text(which) : QStringLiteral("<no interface>");
    }
    static QAccessible::Role role(QObject* object)
    {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
        return face ? face->role() : QAccessible::NoRole;
    }

    // The popup menus a screen reader finds by walking down from the
    // application, as it does over the platform's accessibility bus.
    static QList<QAccessibleInterface*> menusUnderApplication()
    {
        QList<QAccessibleInterface*> menus;
        QAccessibleInterface* application =
            QAccessible::queryAccessibleInterface(QCoreApplication::instance());
        for (int i = 0; application && i < application->childCount(); ++i) {
            QAccessibleInterface* child = application->child(i);
            if (child && child->role() == QAccessible::PopupMenu &&
                application->indexOfChild(child) == i)
                menus << child;
        }
        return menus;
    }

private:
    static QHash<QObject*, QStringList>& announced()
    {
        static QHash<QObject*, QStringList> names;
        return names;
    }
    static void heard(QAccessibleEvent* event)
    {
        if (event->type() != QAccessible::NameChanged || !event->object())
            return;
        if (QAccessibleInterface* face = event->accessibleInterface())
            announced()[event->object()] << face->text(QAccessible::Name);
    }
};
