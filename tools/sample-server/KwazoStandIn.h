#pragma once
// A stand-in for the Kwazo API on a listener of its own: OAuth 1.0a request
// tokens, the authorize page a browser shows (Allow or Deny), and access
// tokens for a verifier or for a user name and password (xAuth). Every
// request's signature is checked with Qt's own OAuth 1 signer, tokens are
// single-use, and failures carry Kwazo's error codes (32 wrong user or
// password, 231 two-step sign-in, 89 a bad token).
//
// Kwazo accounts (password "sample-pass" each): every sample user with a
// Kwazo name ("ann_kw", "dev_kw", "gus_kw", "jun_kw"; jun's Zupo account is
// deactivated), "newbird" (no Zupo account) and "twostep" (signs in in two
// steps only).

#include "StandIn.h"

#include <QHash>
#include <QSet>
#include <optional>

namespace zupo::sample {

class KwazoStandIn : public StandIn
{
public:
    static inline const QString SampleConsumerKey = QStringLiteral("sample-kwazo-consumer-key");
    static inline const QString SampleConsumerSecret = QStringLiteral("sample-kwazo-consumer-secret");
    static inline const QString SamplePassword = QStringLiteral("sample-pass");

    KwazoStandIn(const Store &store, LogFunction log, QObject *parent = nullptr);

protected:
    Reply Handle(const Request &request) override;

private:
    struct Account
    {
        QString ScreenName;
        QString UserId;
        bool TwoStep = false;
    };
    struct Pending
    {
        QString Secret;
        QString Callback;
        QString Verifier; // set once a user allowed it
        QString UserId;
        QString ScreenName;
    };

    std::optional<Account> FindAccount(const QString &screenName) const;
    // The Authorization header's oauth_* parameters when the consumer and
    // the signature (over them and the form body, with tokenSecret) check out.
    bool Verify(const Request &r, const std::function<QString(const QString &token)> &tokenSecret,
                QHash<QString, QString> *oauth, Reply *refusal) const;
    static Reply KwazoError(int status, int code, const QString &message);

    Reply RequestToken(const Request &r);
    Reply AuthorizePage(const Request &r, const QString &message = {}) const;
    Reply Authorize(const Request &r);
    Reply AccessToken(const Request &r);

    const Store &_store;
    QHash<QString, Pending> _pending;  // request token -> its state
    QSet<QString> _nonces;             // each nonce is accepted once
};

} // namespace zupo::sample
