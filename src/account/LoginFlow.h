#pragma once
// What every sign-in path does once the server has given a session: store it
// and the signed-in user (session establishment), carry on with the action a
// signed-out tap asked for (action resumption), and announce the sign-in on
// the event bus.

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

namespace platform::ui {
class Frame;
}

namespace zupo {

class LoggedInSuccessActionParam;
class NavigationHelper;
class ZupoAuthToken;
class ZupoAuthTokenResult;
template <typename T>
class ApiResult;
class BaseZupoResponseModelBase;

class LoginFlow
{
public:
    // Stores the token as "ZupoSession" (the web client sends its key from
    // then on), fetches the user and stores it as "User". False, with neither
    // object left behind, when the token is unusable or the fetch fails.
    static QCoro::Task<bool> EstablishSession(std::shared_ptr<ZupoAuthToken> token);
    // The session record out of a sign-in reply's envelope (null when none);
    // the envelope no longer owns it.
    static std::shared_ptr<ZupoAuthToken> TakeToken(ZupoAuthTokenResult *reply);

    // Carries on after a sign-in: with no action the home timeline; else the
    // action's post action or page, then back (or home). `frame` is the root
    // frame of the signing-in page's view, `navigation` its helper. Import (the
    // share window's Kwazo sign-in) opens the share import page; only callers
    // that pass allowImport act on it.
    static QCoro::Task<> ResumeAction(std::shared_ptr<LoggedInSuccessActionParam> action, platform::ui::Frame *frame,
                                      NavigationHelper *navigation, bool allowImport);

    // LoggedIn with the action on the bus of the view being served.
    static void PublishLoggedIn(std::shared_ptr<LoggedInSuccessActionParam> action);
    // LoggedIn without an action on the main view's bus, published from a
    // pool thread, when a main view exists (sign-ins in the share window);
    // the share view's own bus hears nothing.
    static QCoro::Task<> PublishLoggedInOnMainView();

    // The text to show for a failed sign-in call: no reply at all is a
    // connectivity failure (the call's filler text would hide that); a
    // deactivated account ("187" in the reply's envelope, which the shared
    // table reads as Kwazo's duplicate post) has its own text; else the
    // reply's own text, else `defaultText`.
    static QString SignInErrorText(const ApiResult<void> &result, const BaseZupoResponseModelBase *envelope,
                                   const QString &defaultText);

    // An independent copy of an action record (the parameter a page holds
    // dies with the page; the event outlives it).
    static std::shared_ptr<LoggedInSuccessActionParam> Copy(const LoggedInSuccessActionParam *action);
};

} // namespace zupo
