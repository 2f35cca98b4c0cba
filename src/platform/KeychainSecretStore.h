#pragma once

#include "platform/SecretStore.h"

#include <QObject>
#include <QString>

#include <chrono>

// The desktop's secret service through QtKeychain (libsecret, GNOME Keyring
// or KWallet), under the service name "tarnivel". Its plain-text fallback is
// off: where no secret service runs, nothing is kept, and the caller is told
// so (NoService) and asks for the password again when it needs it.
//
// Each call answers within patience: a keyring that asks the user to unlock
// it waits for as long as the prompt stays open, and a prompt the user left
// counts as the keyring staying locked (Denied). The job behind such an
// answer still runs to its end; QtKeychain runs its jobs one after another
// in the order they were asked for, so a later write still has the last word.
class KeychainSecretStore final : public SecretStore
{
public:
    static constexpr std::chrono::milliseconds DefaultPatience = std::chrono::seconds(30);
    static constexpr char Service[] = "tarnivel";

    explicit KeychainSecretStore(std::chrono::milliseconds patience = DefaultPatience);

    void read(const QString& key, QObject* context, ReadDone done) override;
    void write(const QString& key, const QString& secret, QObject* context, Done done) override;
    void remove(const QString& key, QObject* context, Done done) override;

private:
    std::chrono::milliseconds m_patience;
};
