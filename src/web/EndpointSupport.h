#pragma once
// Shared by the endpoint files of WebDataProvider: URLs on each host and the
// escaping of untrusted path pieces.

#include "web/EndpointHosts.h"
#include "web/RequestText.h"

namespace zupo::endpoint {

inline QString Api(const QString &path) { return EndpointHosts::Current().Api + path; }
inline QString Media(const QString &path) { return EndpointHosts::Current().Media + path; }
inline QString Kwazo(const QString &path) { return EndpointHosts::Current().Kwazo + path; }
inline QString Graph(const QString &path) { return EndpointHosts::Current().FacebookGraph + path; }
inline QString Live(const QString &path) { return EndpointHosts::Current().MicrosoftLive + path; }
// An id or text as one path segment.
inline QString Seg(const QString &text) { return RequestText::PathSegment(text); }

} // namespace zupo::endpoint
