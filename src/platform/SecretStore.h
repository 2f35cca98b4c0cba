#pragma once

#include "platform/Result.h"

#include <QObject>
#include <QString>

#include <functional>

// Why a secret could not be read, kept or forgotten.
struct SecretFailure
{
    enum class Kind
    {
        NoService, // no secret service runs on the desktop (no GNOME Keyring, no KWallet)
        NotFound,  // nothing kept under that key (only a read gives it)
        Denied,    // the user refused, or the keyring stayed locked (its prompt left unanswered)
        Other,
    };
    Kind kind = Kind::Other;
    QString message;
};

// The desktop's keeper of secrets (GNOME Keyring, KWallet, through the
// freedesktop secret service). Every call answers later, through done, on
// the event loop, never before it returns, and within a bound; context ends
// the answer's delivery when it is destroyed first (what was asked still
// happens). Calls take effect in the order they were made. Removing a key
// that holds nothing succeeds. Nothing is ever written to a file of the
// program's, nor logged.
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    using ReadDone = std::function<void(Result<QString, SecretFailure>)>;
    using Done = std::function<void(Result<void, SecretFailure>)>;

    virtual void read(const QString& key, QObject* context, ReadDone done) = 0;
    virtual void write(const QString& key, const QString& secret, QObject* context, Done done) = 0;
    virtual void remove(const QString& key, QObject* context, Done done) = 0;
};
