/*
 * Runs one browser authentication session while a popup overlay lets the user give it up. Run
 * records the session in a static pointer, through which the overlay's Cancel and its destructor
 * reach it. The session belongs to the caller and must live until Run finishes.
 */
#include "account/BrowserSignIn.h"

#include "app/navigation/PopupPageManager.h"
#include "core/ResourceHelper.h"
#include "platform/ui/Frame.h"
#include "platform/ui/PageRegistry.h"

#include <QPointer>

namespace zupo {

namespace {
platform::auth::IWebAuthenticationSession *&Running()
{
    static platform::auth::IWebAuthenticationSession *session = nullptr;
    return session;
}
} // namespace

QCoro::Task<platform::auth::WebAuthenticationResult> BrowserSignIn::Run(platform::auth::IWebAuthenticationSession *session,
                                                                       QUrl start)
{
    QPointer<PopupPageManager> popups(PopupPageManager::Current());
    QPointer<QObject> overlay;
    // A modal already shown keeps its place; the time-out then ends a forgotten sign-in.
    if (popups && !popups->IsOpen()) {
        popups->Frame()->Navigate(QString::fromLatin1(BrowserSignInOverlay::TypeName));
        overlay = popups->Frame()->Content();
        popups->Show();
    }
    Running() = session;
    auto wait = session->AuthenticateAsync(start);
    const auto result = co_await wait;
    // Cleared before the overlay closes, since its destructor calls CancelCurrent and would
    // otherwise cancel a finished session. The comparison leaves alone a session that another Run
    // has recorded meanwhile.
    if (Running() == session) Running() = nullptr;
    // The popup may have closed or changed page during the wait, so only this call's own overlay
    // is closed.
    if (popups && overlay && popups->IsOpen() && popups->Frame()->Content() == overlay) co_await popups->Close(false);
    co_return result;
}

void BrowserSignIn::CancelCurrent()
{
    if (auto *session = Running()) {
        // Cleared first, so a further CancelCurrent, such as the one from the overlay's
        // destructor, finds nothing to cancel.
        Running() = nullptr;
        session->Cancel();
    }
}

BrowserSignInOverlay::~BrowserSignInOverlay()
{
    // The overlay closed some other way: nobody waits for the browser any more.
    BrowserSignIn::CancelCurrent();
}

void BrowserSignInOverlay::Register()
{
    platform::ui::PageRegistry::Register<BrowserSignInOverlay>(
        QString::fromLatin1(TypeName), QUrl(QStringLiteral("qrc:/Zupo/Account/BrowserSignInOverlay.qml")));
}

void BrowserSignInOverlay::Cancel_OnTapped() { BrowserSignIn::CancelCurrent(); }

QString BrowserSignInOverlay::Text(const QString &key) const { return ResourceHelper::GetString(key); }

} // namespace zupo
