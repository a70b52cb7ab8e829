#pragma once
// Connects the signed-in user's Zupo account to a Facebook account for
// sharing: Facebook's sign-in in the browser (the token comes back in the
// fragment of the way back), the Facebook user and its publishing permission,
// the token handed to the Zupo API; the Facebook user and its token are kept
// in the vault as "FbSession".

#include "upload/UploadServices.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

namespace zupo {

class FacebookAuthenticationHelper
{
public:
    // Never throws; a failure carries the text to show (empty: nothing to show).
    static QCoro::Task<AuthenticationResult> AuthenticateAsync();

    // The sign-in dialog's address for the way back `redirect` and the check value `state`.
    static QUrl AuthUri(const QString &redirect, const QString &state);
    // The name=value pieces after the first "#", decoded; empty pieces are
    // skipped. Throws zupo::Exception for a piece without "=" or a repeated name.
    static QMap<QString, QString> ParseUriFragment(const QString &fragment);
    // The same for the query (between the first "?" and the fragment); an
    // empty piece throws as well.
    static QMap<QString, QString> GetQueryParameters(const QString &address);

private:
    static QCoro::Task<AuthenticationResult> Connect();
};

} // namespace zupo
