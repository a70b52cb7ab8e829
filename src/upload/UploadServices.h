#pragma once
// What the posting pages reach outside their folder, installed by the upload
// wiring (UploadWiring.cpp) and replaced member by member in tests.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace platform::media {
class IMediaPlayer;
}

namespace zupo {

class WebDataProvider;
class ClientEvent;

// The outcome of connecting a Kwazo or Facebook account for sharing.
struct AuthenticationResult
{
    bool Success = false;
    QString ErrorMessage; // empty when nothing is to be shown
};

struct UploadServices
{
    static UploadServices &Current();

    std::function<WebDataProvider *()> Api;
    // Queues a client event (the service takes it over).
    std::function<void(ClientEvent *)> Log;
    // The preview player of a page.
    std::function<platform::media::IMediaPlayer *(QObject *parent)> CreatePlayer;
    // Account connections for sharing; not connected until the account pages provide them.
    std::function<QCoro::Task<AuthenticationResult>()> ConnectKwazo;
    std::function<QCoro::Task<AuthenticationResult>()> ConnectFacebook;
};

} // namespace zupo
