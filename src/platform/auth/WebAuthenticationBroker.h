#pragma once
// Browser sign-in for services that end their flow with a redirect (OAuth).
// A session first opens a listener on 127.0.0.1 (a free port, a random path):
// its address is what the service is told to send the browser back to. Then
// the browser is sent to the start address; the first request on that path
// from a loopback peer that carries an answer (a query, or the fragment the
// relay page sends back) ends the session as a success with the address it
// asked for. Cancel() or the time-out end it as cancelled by the user.

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

namespace platform::auth {

enum class WebAuthenticationStatus { Success = 0, UserCancel = 1, ErrorHttp = 2 };

struct WebAuthenticationResult
{
    WebAuthenticationStatus ResponseStatus = WebAuthenticationStatus::UserCancel;
    // The address the browser was sent back to, with its query or fragment.
    QString ResponseData;
    quint32 ResponseErrorDetail = 0;
};

class IWebAuthenticationSession
{
public:
    virtual ~IWebAuthenticationSession() = default;
    // Where the service is to send the browser back (empty when no listener could open).
    virtual QUrl CallbackUri() const = 0;
    // Sends the browser to startUri and waits for the way back.
    virtual QCoro::Task<WebAuthenticationResult> AuthenticateAsync(QUrl startUri) = 0;
    // Ends a running wait as cancelled by the user (the overlay's Cancel).
    virtual void Cancel() = 0;
};

class IWebAuthenticationBroker
{
public:
    virtual ~IWebAuthenticationBroker() = default;
    virtual std::unique_ptr<IWebAuthenticationSession> Open() = 0;
};

// The desktop's broker: the system browser (through `launch`) and a loopback
// listener that takes one answer and closes.
class LoopbackBroker : public IWebAuthenticationBroker
{
public:
    using Launcher = std::function<void(const QUrl &)>;
    explicit LoopbackBroker(Launcher launch, std::chrono::milliseconds timeout = std::chrono::minutes(5));
    std::unique_ptr<IWebAuthenticationSession> Open() override;

private:
    Launcher _launch;
    std::chrono::milliseconds _timeout;
};

// The broker in use; tests install a scripted one. Null until one is installed.
IWebAuthenticationBroker *Broker();
void SetBroker(std::shared_ptr<IWebAuthenticationBroker> broker);

} // namespace platform::auth
