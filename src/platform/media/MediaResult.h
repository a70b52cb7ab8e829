#pragma once
// Outcomes of media work: a value or an error with a code the app can turn
// into a message, and a flag that cancels long work from any thread.

#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

namespace platform::media {

enum class MediaErrorCode {
    None,
    InvalidArgument, // the request itself is wrong (no target, bad range)
    NotFound,        // the file does not exist
    Unreadable,      // not a media file, or a truncated or empty one
    NotAVideo,       // a media file without a video stream (audio only)
    Undecodable,     // no picture could be decoded (for instance no keyframe)
    TooLarge,        // dimensions beyond what the layer handles
    Unsupported,     // a codec or filter this build lacks
    WriteFailed,     // the output could not be written
    Cancelled,
};

struct MediaError
{
    MediaErrorCode Code = MediaErrorCode::None;
    QString Message;
};

template <typename T>
class MediaResult
{
public:
    MediaResult() : _error{MediaErrorCode::Unreadable, QStringLiteral("no result")} {}
    MediaResult(T value) : _value(std::move(value)) {}
    MediaResult(MediaError error) : _error(std::move(error)) {}

    bool Ok() const { return _value.has_value(); }
    explicit operator bool() const { return Ok(); }
    const T &Value() const { return *_value; }
    T &Value() { return *_value; }
    const MediaError &Error() const { return _error; }

private:
    std::optional<T> _value;
    MediaError _error;
};

// Set from any thread; long work checks it between packets and stops with
// MediaErrorCode::Cancelled, removing what it had written.
class Cancellation
{
public:
    Cancellation() : _flag(std::make_shared<std::atomic_bool>(false)) {}
    void Cancel() const { _flag->store(true); }
    bool IsCancelled() const { return _flag->load(); }

private:
    std::shared_ptr<std::atomic_bool> _flag;
};

} // namespace platform::media
