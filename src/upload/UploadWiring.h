#pragma once
// Wires the posting pages into the app: their page types, the web client and
// client events they use, the preview player, and the frame strip's images.

class QQmlEngine;

namespace zupo {

void InitializeUpload();
// The C++ items the posting views use (the avatar canvas, "Zupo.UploadCanvas"); once per process.
void RegisterUploadQmlTypes();
// The image provider of the frame strips ("image://zupothumbs/").
void RegisterUploadImageProviders(QQmlEngine *engine);

} // namespace zupo
