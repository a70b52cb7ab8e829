// The request log's notes: whose session a request carried (the user's name,
// never the key) and whether it said X-Zupo-Polling, so tests can tell the
// background host's requests from the app's.

#include "Server.h"

#include "Api.h"
#include "Store.h"

namespace zupo::sample {

QByteArray Server::RequestNotes(const Request &r) const
{
    QByteArray session = "none";
    if (!r.Header("zupo-session-id").isEmpty() || !r.QueryValue(QStringLiteral("zupo-session-id")).isEmpty()) {
        const qint64 viewer = _api.Viewer(r);
        session = viewer ? _store.users.value(viewer).value(QStringLiteral("username")).toString().toUtf8()
                         : QByteArray("invalid");
    }
    QByteArray polling = "none";
    for (const auto &h : r.HeaderList)
        if (h.first.compare("X-Zupo-Polling", Qt::CaseInsensitive) == 0) polling = h.second;
    return " [session=" + session + " polling=" + polling + ']';
}

} // namespace zupo::sample
