#pragma once
// A browser sign-in of an account connection, as the user sees it: while the
// browser is open the window shows an overlay that says so, with Cancel;
// Cancel (or closing the overlay) ends the wait as cancelled by the user.

#include "app/navigation/BasePage.h"
#include "platform/auth/WebAuthenticationBroker.h"

#include <QCoro/QCoroTask>

namespace zupo {

class BrowserSignIn
{
public:
    // Runs the session from `start`, with the overlay in the view being served.
    static QCoro::Task<platform::auth::WebAuthenticationResult> Run(platform::auth::IWebAuthenticationSession *session,
                                                                   QUrl start);
    // Ends the running sign-in as cancelled (the overlay's Cancel).
    static void CancelCurrent();
};

// The overlay over the window while the browser sign-in runs.
class BrowserSignInOverlay : public BasePage
{
    Q_OBJECT
public:
    static constexpr const char *TypeName = "Zupo.Views.BrowserSignInOverlay";
    explicit BrowserSignInOverlay(QObject *parent = nullptr) : BasePage(parent) {}
    ~BrowserSignInOverlay() override;
    static void Register();

    Q_INVOKABLE void Cancel_OnTapped();
    Q_INVOKABLE QString Text(const QString &key) const;
};

} // namespace zupo
