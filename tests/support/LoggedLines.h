#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The messages of the tarnivel.* categories while it lives, under the filter
// rules given: by default every one of them on, as
// QT_LOGGING_RULES="tarnivel.*=true" turns them on for a user; an empty rule
// leaves them as a user's program starts.
class LoggedLines
{
public:
    explicit LoggedLines(const QString& rules = QStringLiteral("tarnivel.*=true"))
    {
        s_lines = &lines;
        QLoggingCategory::setFilterRules(rules);
        m_previous = qInstallMessageHandler(&LoggedLines::handle);
    }
    ~LoggedLines()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        s_lines = nullptr;
    }
    Q_DISABLE_COPY_MOVE(LoggedLines)

    QStringList lines;

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        const QLatin1String category(context.category ? context.category : "");
        if (s_lines && category.startsWith(QLatin1String("tarnivel.")))
            s_lines->append(category + QStringLiteral(": ") + message);
    }
    static inline QStringList* s_lines = nullptr;
    QtMessageHandler m_previous = nullptr;
};
