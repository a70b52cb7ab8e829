// The loop seam fade over float samples, the blur, and the effects' ids.
#include <QGuiApplication>
#include <QtTest>
#include <cmath>

#include "support/TempAppData.h"
#include "upload/CustomEffects.h"

using namespace std::chrono_literals;
using zupo::FadeAudioEffect;

namespace {
// Checks the audio fade that hides a loop's seam and the blur, first by calling them directly and
// then through the effect registry. Data slots feed times, durations and blur amounts to the test
// slot of the same name, which compares the output with gains or Gaussian values worked out here.
// The definitions turn durations into properties, and the registry builds from them an effect that
// must carry the same values. Times are in ticks of 100 ns.
constexpr qint64 Second = 10000000;
constexpr qint64 Clip = 6 * Second;
// 100,000 ticks, or 10 ms, the same length as the 10ms given to the definition further down.
constexpr qint64 Fade = Second / 100;
// Integer division drops the fraction: 226 ticks.
constexpr qint64 OneSample = Second / 44100;
} // namespace

class TestCustomEffects : public QObject
{
    Q_OBJECT
private slots:
    void gainOfSingleSamples_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<float>("gain");
        QTest::newRow("start of the stream: silence") << qint64(0) << 0.0f;
        QTest::newRow("halfway into the fade in") << Second / 200 << 0.5f;
        QTest::newRow("middle of the clip") << 3 * Second << 1.0f;
        QTest::newRow("halfway into the fade out") << Clip - Second / 200 << 0.5f;
        // The position is taken within the clip: 18.005 s is 5 ms into a pass of 6 s, half of the
        // 10 ms fade, so the gain is 0.5 again.
        QTest::newRow("second pass, halfway into the fade in") << 3 * Clip + Second / 200 << 0.5f;
    }
    void gainOfSingleSamples()
    {
        QFETCH(qint64, time);
        QFETCH(float, gain);
        const float in = 0.8f;
        // Expected results lie between 0 and 0.8, so an output left unwritten fails.
        float out = -1;
        FadeAudioEffect::ProcessSamples(&in, &out, 1, time, OneSample, Clip, Fade);
        QVERIFY2(std::abs(out - gain * in) < 1e-4f, qPrintable(QString::number(out)));
    }

    // A frame from 5.999 s to 6.009 s: time runs on past the seam, so the
    // samples after it stay silent until the frame ends.
    void frameAcrossTheSeamStaysSilent()
    {
        // 441 samples over 10 ms, about 227 ticks apart. The first lies 1 ms before the seam,
        // where the gain is 0.1.
        const int n = 441;
        std::vector<float> in(n, 1.0f), out(n, -1.0f);
        const qint64 start = Clip - Second / 1000;
        FadeAudioEffect::ProcessSamples(in.data(), out.data(), n, start, Fade, Clip, Fade);
        for (int i = 0; i < n; ++i) {
            const qint64 t = start + qint64(i) * Fade / n;
            // Samples 0 to 44 fall before the seam and are still audible; sample 45, 10,204 ticks
            // into the frame, is the first silent one.
            if (t >= Clip) QCOMPARE(out[size_t(i)], 0.0f);
            else QVERIFY(out[size_t(i)] > 0.0f && out[size_t(i)] <= 0.11f);
        }
        // in place works the same
        FadeAudioEffect::ProcessSamples(in.data(), in.data(), n, start, Fade, Clip, Fade);
        // The second call overwrote its own input, so both buffers now hold faded samples.
        QCOMPARE(in, out);
    }

    void missingDurationsPassAudioThrough_data()
    {
        QTest::addColumn<qint64>("clip");
        QTest::addColumn<qint64>("fade");
        QTest::newRow("no clip length") << qint64(0) << Fade;
        QTest::newRow("no fade length") << Clip << qint64(0);
        QTest::newRow("neither") << qint64(0) << qint64(0);
        QTest::newRow("negative") << -Clip << Fade;
    }
    void missingDurationsPassAudioThrough()
    {
        QFETCH(qint64, clip);
        QFETCH(qint64, fade);
        const std::vector<float> in{0.1f, -0.5f, 0.9f, 0.0f};
        std::vector<float> out(in.size(), 7.0f);
        // Starts at time 0, where a working fade would silence the first sample; an unchanged 0.1
        // shows that no fade ran. The 7.0 filler exposes samples that were not copied.
        FadeAudioEffect::ProcessSamples(in.data(), out.data(), int(in.size()), 0, Fade, clip, fade);
        QCOMPARE(out, in);
    }

    void definitionsResolveThroughTheRegistry()
    {
        const zupo::FadeAudioEffectDefinition fade(6s, 10ms);
        QCOMPARE(fade.ActivatableClassId(), QStringLiteral("Zupo.CustomEffects.FadeAudioEffect"));
        QCOMPARE(fade.Properties().value("ClipDurationTicks").toLongLong(), Clip);
        QCOMPARE(fade.Properties().value("FadeDurationTicks").toLongLong(), Fade);
        // Without durations no keys are set at all, rather than keys holding zero.
        QVERIFY(zupo::FadeAudioEffectDefinition().Properties().isEmpty());

        auto effect = platform::media::EffectRegistry::CreateAudio(fade);
        QVERIFY(effect);
        auto *typed = dynamic_cast<FadeAudioEffect *>(effect.get());
        QVERIFY(typed);
        QCOMPARE(typed->ClipDurationTicks(), Clip);
        QCOMPARE(typed->FadeDurationTicks(), Fade);
        QCOMPARE(typed->SupportedEncodingProperties().size(), 2);
        QCOMPARE(typed->SupportedEncodingProperties().at(1).SampleRate, 48000);
        float s = 1.0f;
        // One sample processed in place at 5 ms: the gain of 0.5 shows that the created effect
        // uses the durations from its definition.
        effect->ProcessFrame({&s, &s, 1, Second / 200, OneSample});
        QVERIFY(std::abs(s - 0.5f) < 1e-4f);

        // An id that is not registered yields an empty result.
        QVERIFY(!platform::media::EffectRegistry::CreateAudio({QStringLiteral("Zupo.CustomEffects.Unknown"), {}}));
    }

    void blurAmount()
    {
        zupo::BlurVideoEffectDefinition definition;
        QCOMPARE(definition.ActivatableClassId(), QStringLiteral("Zupo.CustomEffects.DynamicBlurVideoEffect"));
        auto plain = platform::media::EffectRegistry::CreateVideo(definition);
        QVERIFY(plain);
        QCOMPARE(dynamic_cast<zupo::DynamicBlurVideoEffect *>(plain.get())->BlurAmount(), 3.0);
        definition.SetBlurAmount(5.5);
        auto set = platform::media::EffectRegistry::CreateVideo(definition);
        QCOMPARE(dynamic_cast<zupo::DynamicBlurVideoEffect *>(set.get())->BlurAmount(), 5.5);
    }

    // A white band with a hard edge: 3.5 px past the edge the blur leaves
    // 255 times the normal tail at 3.5 / BlurAmount.
    void blurSpreadsAnEdge_data()
    {
        QTest::addColumn<double>("amount");
        // Not a blur amount: a negative value skips SetProperties, so the effect keeps its default
        // of 3.
        QTest::newRow("default") << -1.0;
        QTest::newRow("5.5") << 5.5;
    }
    void blurSpreadsAnEdge()
    {
        QFETCH(double, amount);
        QImage band(60, 20, QImage::Format_ARGB32_Premultiplied);
        band.fill(Qt::black);
        // White fills columns 20 to 39 over the full height, so the expected values depend on
        // horizontal distance alone.
        for (int y = 0; y < 20; ++y)
            for (int x = 20; x < 40; ++x) band.setPixel(x, y, qRgb(255, 255, 255));
        zupo::DynamicBlurVideoEffect blur;
        if (amount > 0) blur.SetProperties({{QStringLiteral("BlurAmount"), amount}});
        const double sigma = blur.BlurAmount();
        QImage out;
        blur.ProcessFrame(band, out);
        QCOMPARE(out.size(), band.size());
        // The edge lies at x = 40 and the centre of pixel 43 at 43.5. An amount of 3 gives a tail
        // of about 0.122, a red value near 31; 5.5 gives about 67. The far edge, 23.5 px away,
        // adds next to nothing.
        const double tail = 0.5 * std::erfc(3.5 / sigma / std::sqrt(2.0));
        QVERIFY2(std::abs(qRed(out.pixel(43, 10)) - 255 * tail) < 3.0,
                 qPrintable(QStringLiteral("%1 vs %2").arg(qRed(out.pixel(43, 10))).arg(255 * tail)));
        // the middle of the band, 10 px from either edge
        QVERIFY(std::abs(qRed(out.pixel(30, 10)) - 255 * std::erf(10 / sigma / std::sqrt(2.0))) < 3.0);
        // The corner is about 20 px from the band, where even the wider blur leaves less than half
        // a level.
        QCOMPARE(qRed(out.pixel(0, 0)), 0);
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included after it.
ZUPO_TEST_MAIN(TestCustomEffects)
#include "test_custom_effects.moc"
