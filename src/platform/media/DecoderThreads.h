#pragma once

namespace platform::media {

// Caps the threads of the FFmpeg video decoders that GStreamer's pipelines
// add from now on. Needs GStreamer loaded (a QMediaPlayer made); until then it
// does nothing and may be called again. GUI thread.
void LimitDecoderThreads();

} // namespace platform::media
