#pragma once
// The platform's Microsoft account prompt (online id). Linux desktops have
// none: the default authenticator reports itself unavailable and answers as a
// prompt the user cancelled. Tests install one that hands out a ticket.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <stdexcept>

namespace platform::security {

// The prompt was dismissed: the caller shows nothing.
class OnlineIdCancelled : public std::runtime_error
{
public:
    OnlineIdCancelled() : std::runtime_error("the account prompt was cancelled") {}
};

struct OnlineIdTicket
{
    QString Value;
};

struct OnlineIdIdentity
{
    QList<OnlineIdTicket> Tickets;
};

class IOnlineIdAuthenticator
{
public:
    virtual ~IOnlineIdAuthenticator() = default;
    // One service ticket for the scopes under the policy; throws
    // OnlineIdCancelled for a dismissed prompt, anything else for a failure.
    virtual QCoro::Task<OnlineIdIdentity> AuthenticateUserAsync(QString scopes, QString policy) = 0;
    // Whether the platform has an account prompt at all; where it has none
    // the choice that needs one is not offered.
    virtual bool IsAvailable() const { return true; }
};

// The authenticator in use (the cancelling one unless replaced).
IOnlineIdAuthenticator &OnlineIdAuthenticator();
// Replaces it; null restores the default.
void SetOnlineIdAuthenticator(std::shared_ptr<IOnlineIdAuthenticator> authenticator);

} // namespace platform::security
