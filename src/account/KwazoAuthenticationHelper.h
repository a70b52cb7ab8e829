#pragma once
// Connects the signed-in user's Zupo account to a Kwazo account: a request
// token from Kwazo, the user's consent on Kwazo's authorize page in the
// browser, the verifier from the way back, the access token for it, handed to
// the Zupo API, which keeps it. Nothing of the Kwazo tokens stays on the
// device; the stored user is marked as connected.

#include "upload/UploadServices.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace zupo {

class RequestToken;

class KwazoAuthenticationHelper
{
public:
    // Set while one connection runs; a second call meanwhile does nothing.
    static bool IsAuthenticating();
    // Never throws; a failure carries the text to show (empty: nothing to show).
    static QCoro::Task<AuthenticationResult> AuthenticateAsync();
    // The request token with the verifier of the browser's way back, or null
    // when the answer is not an absolute address. Throws zupo::Exception when
    // the answer names another request token.
    static RequestToken *UpdateRequestTokenWithVerifier(RequestToken *requestToken, const QString &responseData);

private:
    static QCoro::Task<AuthenticationResult> Connect();
};

} // namespace zupo
