#pragma once
// Audio effects the pipeline loads by class id. An effect is named by a
// definition (class id + property set); the registry maps class ids to
// factories, so only registered ids can be instantiated.

#include <QHash>
#include <QImage>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace platform::media {

using PropertySet = QVariantMap;

// One frame of one channel of 32-bit float samples, with its place in time
// in 100-nanosecond ticks. Output may be the same buffer as Input.
struct AudioFrameContext
{
    const float *Input = nullptr;
    float *Output = nullptr;
    int SampleCount = 0;
    qint64 RelativeTimeTicks = 0;
    qint64 DurationTicks = 0;
};

class IAudioEffect
{
public:
    virtual ~IAudioEffect() = default;
    virtual void SetProperties(const PropertySet &configuration) = 0;
    virtual void ProcessFrame(const AudioFrameContext &context) = 0;
};

// A video effect works on one upright picture at a time.
class IVideoEffect
{
public:
    virtual ~IVideoEffect() = default;
    virtual void SetProperties(const PropertySet &configuration) = 0;
    virtual void ProcessFrame(const QImage &input, QImage &output) = 0;
};

struct AudioEffectDefinition
{
    QString ActivatableClassId;
    PropertySet Properties;
};

struct VideoEffectDefinition
{
    QString ActivatableClassId;
    PropertySet Properties;
};

class EffectRegistry
{
public:
    using AudioFactory = std::function<std::unique_ptr<IAudioEffect>()>;
    static void RegisterAudio(const QString &classId, AudioFactory factory);
    // Null when the id is not registered.
    static std::unique_ptr<IAudioEffect> CreateAudio(const AudioEffectDefinition &definition);
    using VideoFactory = std::function<std::unique_ptr<IVideoEffect>()>;
    static void RegisterVideo(const QString &classId, VideoFactory factory);
    static std::unique_ptr<IVideoEffect> CreateVideo(const VideoEffectDefinition &definition);
};

} // namespace platform::media
