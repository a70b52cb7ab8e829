/*
 * Fades a looping clip's audio, blurs images, and makes both effects known to the media layer by
 * class id. A definition registers the ids when it is built and collects settings in a property
 * set; an effect takes such a set through SetProperties and looks its values up by the same keys
 * for each frame. The per-frame methods hand the work to ProcessSamples and GaussianBlur, which
 * keep no state between calls and can be used directly.
 */
#include "upload/CustomEffects.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace zupo {

namespace {
// Definitions write under these keys and effects read them, so both sides must agree. A missing
// duration reads as 0, which turns the fade off.
const QString ClipDurationKey = QStringLiteral("ClipDurationTicks");
const QString FadeDurationKey = QStringLiteral("FadeDurationTicks");
const QString BlurAmountKey = QStringLiteral("BlurAmount");
} // namespace

void CustomEffects::Register()
{
    static std::once_flag once;
    // The definition constructors all come through here, possibly on different threads; the flag
    // lets one call fill the table and makes the others wait for it.
    std::call_once(once, [] {
        platform::media::EffectRegistry::RegisterAudio(FadeAudioEffectDefinition::ClassId,
                                                       [] { return std::make_unique<FadeAudioEffect>(); });
        platform::media::EffectRegistry::RegisterVideo(BlurVideoEffectDefinition::ClassId,
                                                       [] { return std::make_unique<DynamicBlurVideoEffect>(); });
    });
}

// A definition is only useful if the pipeline can resolve its id.
FadeAudioEffectDefinition::FadeAudioEffectDefinition() { CustomEffects::Register(); }

FadeAudioEffectDefinition::FadeAudioEffectDefinition(Ticks clipDuration, Ticks fadeDuration)
{
    CustomEffects::Register();
    _properties.insert(ClipDurationKey, qint64(clipDuration.count()));
    _properties.insert(FadeDurationKey, qint64(fadeDuration.count()));
}

BlurVideoEffectDefinition::BlurVideoEffectDefinition() { CustomEffects::Register(); }

void BlurVideoEffectDefinition::SetBlurAmount(double blurAmount) { _properties.insert(BlurAmountKey, blurAmount); }

FadeAudioEffect::FadeAudioEffect()
{
    _supportedEncodingProperties = {{QStringLiteral("Float"), 1, 44100, 32}, {QStringLiteral("Float"), 1, 48000, 32}};
}

qint64 FadeAudioEffect::ClipDurationTicks() const { return _configuration.value(ClipDurationKey).toLongLong(); }
qint64 FadeAudioEffect::FadeDurationTicks() const { return _configuration.value(FadeDurationKey).toLongLong(); }

void FadeAudioEffect::ProcessFrame(const platform::media::AudioFrameContext &c)
{
    ProcessSamples(c.Input, c.Output, c.SampleCount, c.RelativeTimeTicks, c.DurationTicks, ClipDurationTicks(),
                   FadeDurationTicks());
}

void FadeAudioEffect::ProcessSamples(const float *input, float *output, int count, qint64 relativeTimeTicks,
                                     qint64 durationTicks, qint64 clipDurationTicks, qint64 fadeDurationTicks)
{
    if (count <= 0) return;
    if (clipDurationTicks <= 0 || fadeDurationTicks <= 0) {
        if (output != input) std::copy_n(input, count, output);
        return;
    }
    const qint64 d = durationTicks;
    // Time runs on while the clip loops, so it is wrapped: 25,000,000 ticks into a 20,000,000-tick
    // clip is position 5,000,000.
    const qint64 position = relativeTimeTicks % clipDurationTicks;
    const qint64 fadeStart = clipDurationTicks - fadeDurationTicks;
    const float fade = float(fadeDurationTicks);
    for (int i = 0; i < count; ++i) {
        const qint64 t = position + qint64(i) * d / count;
        float gain = 1.0f;
        // With a clip of 20,000,000 ticks and a fade of 1,000,000, t = 500,000 gives 0.5 and t =
        // 19,750,000 gives 0.25. The second test looks one frame length ahead, but the clamp holds
        // the gain at 1 until t passes fadeStart.
        if (t < fadeDurationTicks)
            gain = std::clamp(float(t) / fade, 0.0f, 1.0f);
        else if (t + d > fadeStart)
            gain = std::clamp(1.0f - float(t - fadeStart) / fade, 0.0f, 1.0f);
        output[i] = gain * input[i];
    }
}

double DynamicBlurVideoEffect::BlurAmount() const
{
    // An absent amount means the default, while a stored 0 is kept and switches the blur off.
    const QVariant v = _configuration.value(BlurAmountKey);
    return v.isValid() ? v.toDouble() : DefaultBlurAmount;
}

void DynamicBlurVideoEffect::ProcessFrame(const QImage &input, QImage &output)
{
    output = CustomEffects::GaussianBlur(input, BlurAmount());
}

QImage CustomEffects::GaussianBlur(const QImage &input, double blurAmount)
{
    // Premultiplied colour keeps the hidden colour of transparent pixels from bleeding into their
    // neighbours, and lets the four bytes of a pixel be averaged alike.
    const QImage src = input.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const float sigma = float(blurAmount);
    if (sigma <= 0 || src.isNull()) return src;
    // Weights beyond three deviations are negligible. An amount of 3 gives radius 9 and 19
    // weights, so the two passes read 38 pixels per result where a square kernel would read 361.
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> kernel(size_t(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += kernel[size_t(i + radius)] = std::exp(-(i * i) / (2 * sigma * sigma));
    // The weights must sum to 1, or even areas would change in brightness.
    for (float &k : kernel) k /= sum;

    const int w = src.width(), h = src.height();
    // separable: rows into a float buffer, then columns; edges are extended
    std::vector<float> rows(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const uchar *line = src.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            float acc[4] = {};
            for (int k = -radius; k <= radius; ++k) {
                const uchar *p = line + 4 * std::clamp(x + k, 0, w - 1);
                const float kw = kernel[size_t(k + radius)];
                for (int c = 0; c < 4; ++c) acc[c] += kw * p[c];
            }
            std::copy_n(acc, 4, &rows[(size_t(y) * w + x) * 4]);
        }
    }
    QImage output(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        uchar *line = output.scanLine(y);
        for (int x = 0; x < w; ++x) {
            float acc[4] = {};
            for (int k = -radius; k <= radius; ++k) {
                const float *p = &rows[(size_t(std::clamp(y + k, 0, h - 1)) * w + x) * 4];
                const float kw = kernel[size_t(k + radius)];
                for (int c = 0; c < 4; ++c) acc[c] += kw * p[c];
            }
            // Values are rounded just once, here; rounding after the row pass as well would add
            // error.
            for (int c = 0; c < 4; ++c) line[4 * x + c] = uchar(std::clamp(std::lround(acc[c]), 0L, 255L));
        }
    }
    return output;
}

} // namespace zupo
