/*
 * Keeps the single set of replaceable feed calls and gives it harmless defaults until real ones
 * are assigned. Small helpers read the session, report open popups and dialogs, and strip the
 * session key from addresses.
 */
#include "feed/FeedServices.h"

#include <QUrlQuery>

#include "app/navigation/PopupPageManager.h"
#include "app/navigation/ViewContext.h"
#include "platform/ui/Dialogs.h"
#include "core/ResourceHelper.h"

namespace zupo {

namespace {

// Inert seams: no session, settings at their defaults, no web, no event queue.
void WireDefaults(FeedServices &s)
{
    // Assigning a fresh object empties every member, so the two setting functions must be set
    // after it.
    s = FeedServices();
    s.GetBool = [](const QString &, bool d) { return d; };
    s.SetBool = [](const QString &, bool) {};
}

} // namespace

FeedServices &FeedServices::Current()
{
    static FeedServices services = [] {
        FeedServices s;
        WireDefaults(s);
        return s;
    }();
    return services;
}

void FeedServices::Reset() { WireDefaults(Current()); }

QString FeedServices::SessionUserId() const
{
    if (!Session) return QString();
    // Called once and kept, so the check and the read see the same session.
    const auto s = Session();
    return s ? s->UserId : QString();
}

QString FeedServices::Tr(const QString &key) { return ResourceHelper::GetString(key); }

bool FeedServices::IsPopupOpen()
{
    const PopupPageManager *popups = PopupPageManager::Current();
    return popups && popups->IsOpen();
}

bool FeedServices::IsDialogOpen()
{
    ViewContext *view = ViewContext::Current();
    return view && view->Dialogs()->IsOpen();
}

QString FeedServices::WithoutSessionKey(const QString &url)
{
    QUrl u(url);
    if (!u.hasQuery()) return url;
    QUrlQuery query(u);
    // An address without the key is returned exactly as given, not rebuilt through QUrl.
    if (!query.hasQueryItem(QStringLiteral("zupo-session-id"))) return url;
    query.removeAllQueryItems(QStringLiteral("zupo-session-id"));
    u.setQuery(query);
    return u.toString();
}

} // namespace zupo
