#pragma once

#include "dialing/Line.h"

#include <QList>
#include <QString>

class LineContext;

// The line the port in the settings stands for, found by the scheme of the
// port's device: "bluetooth" for "bluetooth:AA:BB:CC:DD:EE:FF", none for a
// serial device's path. Each kind of line is registered once under its
// scheme; a device whose scheme has no line goes to the line without one, as
// a path the serial layer tries to open. The choice is made afresh for each
// dial and each Hangup Modem, and holds until its hang-up.
class LineRegistry final : public Line
{
    Q_OBJECT

public:
    explicit LineRegistry(const LineContext& context, QObject* parent = nullptr);

    // The line for devices of scheme (empty: a device path). The first line
    // added stands in until one is registered without a scheme.
    void add(const QString& scheme, Line& line);
    // The scheme of a device: what comes before its first ":", where the
    // device starts with a scheme's letters ("bluetooth"); else empty. Its
    // case counts, as the settings write it.
    static QString schemeOf(const QString& device);
    // The line for a device; null while none is registered.
    Line* lineFor(const QString& device) const;

    QString name() const override { return m_current->name(); }
    QString hangUpText() const override { return m_current->hangUpText(); }
    bool hasHandset() const override { return configured().hasHandset(); }
    QString callPrompt() const override { return configured().callPrompt(); }
    Result<void> checkNumber(const QString& number) const override
    {
        return configured().checkNumber(number);
    }
    void openForDial() override;
    void dial(const QString& number) override { m_current->dial(number); }
    QString sentNumber() const override { return m_current->sentNumber(); }
    QString waitingText() const override;
    Progress progress() const override { return m_current->progress(); }
    QString failureMessage() const override { return m_current->failureMessage(); }
    QString finalWord() const override { return m_current->finalWord(); }
    QString finalWordText() const override { return m_current->finalWordText(); }
    void abort() override { m_current->abort(); }
    void endWaits() override { m_current->endWaits(); }
    void hangUp() override { m_current->hangUp(); }
    Result<void, LineFailure> selectConfigured() override;
    void openForHangUp() override { m_current->openForHangUp(); }

private:
    struct Entry
    {
        QString scheme;
        Line* line;
    };
    Line& configured() const;

    const LineContext& m_context;
    QList<Entry> m_lines;
    Line* m_current = nullptr;
};
