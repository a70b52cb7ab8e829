#pragma once
// The service a web call goes to; it selects the request headers and how
// errors are decoded.

#include <QtGlobal>

namespace zupo {

enum class WebPlatform : qint32 {
    Zupo = 0,           // the web API and its media-upload host
    Kwazo = 1,
    MicrosoftLive = 2,
    Facebook = 3,
};

} // namespace zupo
