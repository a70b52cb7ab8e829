#pragma once
// The app's own media effects and the definitions that name them: the audio
// fade that hides the click at a loop's seam, and a Gaussian blur.

#include <QImage>
#include <QList>
#include <chrono>

#include "platform/media/Effects.h"

namespace zupo {

// 100-nanosecond ticks, the unit the effect properties are kept in.
using Ticks = std::chrono::duration<qint64, std::ratio<1, 10000000>>;

namespace CustomEffects {
// Puts the effects' class ids into the media layer's table (once).
void Register();
// A Gaussian blur whose standard deviation, in pixels, is blurAmount (edges
// extended); the blur effect and the post list's background use it.
QImage GaussianBlur(const QImage &input, double blurAmount);
} // namespace CustomEffects

class FadeAudioEffectDefinition
{
public:
    static inline const QString ClassId = QStringLiteral("Zupo.CustomEffects.FadeAudioEffect");
    FadeAudioEffectDefinition();
    FadeAudioEffectDefinition(Ticks clipDuration, Ticks fadeDuration);

    QString ActivatableClassId() const { return ClassId; }
    const platform::media::PropertySet &Properties() const { return _properties; }
    operator platform::media::AudioEffectDefinition() const { return {ClassId, _properties}; }

private:
    platform::media::PropertySet _properties;
};

class BlurVideoEffectDefinition
{
public:
    static inline const QString ClassId = QStringLiteral("Zupo.CustomEffects.DynamicBlurVideoEffect");
    BlurVideoEffectDefinition();

    void SetBlurAmount(double blurAmount);
    QString ActivatableClassId() const { return ClassId; }
    const platform::media::PropertySet &Properties() const { return _properties; }
    operator platform::media::VideoEffectDefinition() const { return {ClassId, _properties}; }

private:
    platform::media::PropertySet _properties;
};

// Sample formats an effect takes.
struct AudioEncodingProperties
{
    QString Subtype;
    int ChannelCount = 0;
    int SampleRate = 0;
    int BitsPerSample = 0;
    bool operator==(const AudioEncodingProperties &) const = default;
};

class FadeAudioEffect : public platform::media::IAudioEffect
{
public:
    FadeAudioEffect();

    QList<AudioEncodingProperties> SupportedEncodingProperties() const { return _supportedEncodingProperties; }
    void SetProperties(const platform::media::PropertySet &configuration) override { _configuration = configuration; }
    qint64 ClipDurationTicks() const;
    qint64 FadeDurationTicks() const;
    void SetEncodingProperties(const AudioEncodingProperties &) {}
    void Close() {}
    void DiscardQueuedFrames() {}
    void ProcessFrame(const platform::media::AudioFrameContext &context) override;

    // The fade over one frame of samples. relativeTime and duration are the
    // frame's, in ticks. Without a positive clip and fade length the samples
    // pass unchanged: there is no fade to apply.
    static void ProcessSamples(const float *input, float *output, int count, qint64 relativeTimeTicks,
                               qint64 durationTicks, qint64 clipDurationTicks, qint64 fadeDurationTicks);

private:
    QList<AudioEncodingProperties> _supportedEncodingProperties;
    platform::media::PropertySet _configuration;
};

class DynamicBlurVideoEffect : public platform::media::IVideoEffect
{
public:
    static constexpr double DefaultBlurAmount = 3.0;

    void SetProperties(const platform::media::PropertySet &configuration) override { _configuration = configuration; }
    double BlurAmount() const;
    void Close() {}
    // A Gaussian blur whose standard deviation, in pixels, is BlurAmount.
    void ProcessFrame(const QImage &input, QImage &output) override;

private:
    platform::media::PropertySet _configuration;
};

} // namespace zupo
