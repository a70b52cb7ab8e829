#pragma once
// Counts, while it lives, the media backend's complaints that pipelines were
// not taken down in order: the video sink giving up on the GUI thread ("Failed
// to start video surface due to main thread blocked.", a Qt warning) and
// GStreamer's criticals (an element disposed outside its NULL state, among
// others). Each message still reaches the log as before. One at a time.

namespace zupo::test {

class BackendWarnings
{
public:
    BackendWarnings();
    ~BackendWarnings();
    BackendWarnings(const BackendWarnings &) = delete;
    BackendWarnings &operator=(const BackendWarnings &) = delete;

    int BlockedSurfaces() const;
    int GStreamerCriticals() const;
};

} // namespace zupo::test
