/*
 * Keeps a table of factories by class id for audio and another for video, both behind one mutex;
 * registering an id again replaces its factory.
 */
#include "platform/media/Effects.h"

#include <QMutex>

namespace platform::media {

namespace {
// The lock and the tables are function-local statics, built on first use, so a registration made
// during another file's static initialisation finds them ready.
QMutex &Lock()
{
    static QMutex m;
    return m;
}
QHash<QString, EffectRegistry::AudioFactory> &AudioTable()
{
    static QHash<QString, EffectRegistry::AudioFactory> t;
    return t;
}
QHash<QString, EffectRegistry::VideoFactory> &VideoTable()
{
    static QHash<QString, EffectRegistry::VideoFactory> t;
    return t;
}
} // namespace

void EffectRegistry::RegisterAudio(const QString &classId, AudioFactory factory)
{
    QMutexLocker lock(&Lock());
    AudioTable().insert(classId, std::move(factory));
}

// An unknown id gives an empty function from value(), hence null. The factory is copied so that it
// runs outside the lock and may use the registry itself. The properties are set before the caller
// gets the effect.
std::unique_ptr<IAudioEffect> EffectRegistry::CreateAudio(const AudioEffectDefinition &definition)
{
    AudioFactory factory;
    {
        QMutexLocker lock(&Lock());
        factory = AudioTable().value(definition.ActivatableClassId);
    }
    if (!factory) return nullptr;
    auto effect = factory();
    if (effect) effect->SetProperties(definition.Properties);
    return effect;
}

void EffectRegistry::RegisterVideo(const QString &classId, VideoFactory factory)
{
    QMutexLocker lock(&Lock());
    VideoTable().insert(classId, std::move(factory));
}

std::unique_ptr<IVideoEffect> EffectRegistry::CreateVideo(const VideoEffectDefinition &definition)
{
    VideoFactory factory;
    {
        QMutexLocker lock(&Lock());
        factory = VideoTable().value(definition.ActivatableClassId);
    }
    if (!factory) return nullptr;
    auto effect = factory();
    if (effect) effect->SetProperties(definition.Properties);
    return effect;
}

} // namespace platform::media
