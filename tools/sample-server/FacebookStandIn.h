#pragma once
// A stand-in for Facebook's sign-in dialog and its Graph API on a listener of
// its own: "/dialog/oauth" (the implicit flow: the token comes back in the
// fragment of the redirect), with Allow, Allow without publishing and Deny;
// "/me" and "/{id}/permissions" (GET, DELETE) for the tokens it gave out.
// The sample Facebook user is "Sam Sample" ("sam.sample").

#include "StandIn.h"

#include <QHash>

namespace zupo::sample {

class FacebookStandIn : public StandIn
{
public:
    static inline const QString SampleAppId = QStringLiteral("sample-facebook-app");
    static inline const QString UserId = QStringLiteral("100000000000042");

    explicit FacebookStandIn(LogFunction log, QObject *parent = nullptr);

protected:
    Reply Handle(const Request &request) override;
    QStringList SecretQueryNames() const override { return {QStringLiteral("access_token")}; }

private:
    struct Grant
    {
        bool Publish = false;
    };
    // The redirect address when it is one this app may use, else empty.
    QString CheckedRedirect(const QString &redirect) const;
    static Reply GraphError(int status, int code, const QString &message);
    Reply Dialog(const Request &r);
    Reply Decide(const Request &r);
    Reply Graph(const Request &r);

    QHash<QString, Grant> _tokens;
};

} // namespace zupo::sample
