#include "LineRegistry.h"

#include "dialing/LineContext.h"

#include <QRegularExpression>

LineRegistry::LineRegistry(const LineContext& context, QObject* parent)
    : Line(parent), m_context(context)
{}

void LineRegistry::add(const QString& scheme, Line& line)
{
    m_lines.append({scheme, &line});
    // Only the line chosen for the dial or hang-up under way is heard.
    connect(&line, &Line::opened, this, [this, &line](const Result<void, LineFailure>& result) {
        if (&line == m_current)
            Q_EMIT opened(result);
    });
    connect(&line, &Line::news, this, [this, &line] {
        if (&line == m_current)
            Q_EMIT news();
    });
    connect(&line, &Line::hungUp, this, [this, &line] {
        if (&line == m_current)
            Q_EMIT hungUp();
    });
    if (!m_current)
        m_current = &line;
}

QString LineRegistry::schemeOf(const QString& device)
{
    // As a URI's scheme: a letter, then letters, digits, "+", "-" or ".".
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch match = scheme.match(device);
    return match.hasMatch() ? match.captured(1) : QString();
}

Line* LineRegistry::lineFor(const QString& device) const
{
    const QString scheme = schemeOf(device);
    Line* withoutScheme = nullptr;
    for (const Entry& entry : m_lines) {
        if (entry.scheme == scheme)
            return entry.line;
        if (entry.scheme.isEmpty() && !withoutScheme)
            withoutScheme = entry.line;
    }
    return withoutScheme ? withoutScheme : m_current;
}

Line& LineRegistry::configured() const
{
    Line* line = lineFor(m_context.lineSettings().device());
    Q_ASSERT(line); // the composition root registers the lines before any dial
    return *line;
}

void LineRegistry::openForDial()
{
    m_current = &configured();
    m_current->openForDial();
}

// Asked for before the dial opens the line: what the port stands for now.
QString LineRegistry::waitingText() const
{
    return configured().waitingText();
}

Result<void, LineFailure> LineRegistry::selectConfigured()
{
    m_current = &configured();
    return m_current->selectConfigured();
}
