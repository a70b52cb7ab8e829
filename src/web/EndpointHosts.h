#pragma once
// The base addresses the endpoint operations build their URLs on. They come
// from the settings catalogue (each with its ZUPO_<NAME> override), read on
// every call; tests point them at a local stub server.

#include <QString>
#include <optional>

namespace zupo {

struct EndpointHosts
{
    QString Api;           // the Zupo web API
    QString Media;         // the media-upload endpoint
    QString Kwazo;         // the Kwazo API
    QString FacebookGraph; // the Facebook Graph API
    QString MicrosoftLive; // the Microsoft account API

    // The addresses in use, without a trailing "/".
    static EndpointHosts Current();
    // Replaces them (tests); none returns to the settings.
    static void Set(std::optional<EndpointHosts> hosts);
};

} // namespace zupo
