#pragma once

#include <QString>

// Text from outside (a contact's name, a phone's name, a service's reason)
// for a place that takes rich text: a tooltip shows text that looks like
// markup as markup, headings, colours and pictures loaded from disk. This
// gives it as rich text that shows exactly the characters given. Empty stays
// empty, so that no tip shows.
inline QString plainTip(const QString& text)
{
    if (text.isEmpty())
        return {};
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}
