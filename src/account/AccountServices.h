#pragma once
// The seams of the account pages: what they need of the application object
// (the web client, the browser, the back-stack request, the client-event
// queue) and the post actions of the feed that resume a signed-out tap.
// AccountWiring.cpp wires them to the app; tests replace single members. A
// post action left empty (the feed's action helper not there yet) is skipped.

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>

namespace zupo {

class ClientEvent;
class WebDataProvider;

class AccountServices
{
public:
    static AccountServices &Current();
    // Back to inert members (tests call it between cases).
    static void Reset();

    // The shared web client.
    std::function<WebDataProvider *()> Api;
    // Opens an address outside the app (the desktop's browser).
    std::function<void(const QUrl &url)> Launch;
    // Asks the next arriving page to drop the newest back-stack entry.
    std::function<void()> ClearLastPage;
    // Queues one client event (takes ownership).
    std::function<void(ClientEvent *event)> LogEvent;

    // ---- the feed's post actions for a post shown in no list; each reads the
    // post (or user) from the server first and acts only when needed.
    std::function<QCoro::Task<>(QString postId)> LikePost;
    std::function<QCoro::Task<>(QString postId)> RezupoPost;
    std::function<QCoro::Task<>(QString userId)> FollowUser;

    // Convenience: an event is made only when a queue is wired.
    template <typename Make>
    void Log(Make make) const
    {
        if (LogEvent) LogEvent(make());
    }
};

} // namespace zupo
