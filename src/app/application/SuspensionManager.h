#pragma once
// The process-wide session state: one dictionary that survives termination
// by being written to "_sessionState.json" in the local folder at every
// suspension. Each registered frame owns one entry holding its history
// ("Navigation") and its pages' saved states ("Page-N").

#include "app/navigation/PageState.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <stdexcept>

namespace platform::ui {
class Frame;
}

namespace zupo {

class SuspensionManagerException : public std::runtime_error
{
public:
    explicit SuspensionManagerException(std::string inner = {})
        : std::runtime_error("SuspensionManager failed"), Inner(std::move(inner))
    {
    }
    std::string Inner; // what caused it
};

class SuspensionManager
{
public:
    static constexpr const char *SessionStateFilename = "_sessionState.json";

    // Values other than the frames' entries.
    static StateDictionary &SessionState();

    // Throws std::logic_error with the messages the callers expect.
    static void RegisterFrame(platform::ui::Frame *frame, const QString &sessionStateKey,
                              const QString &sessionBaseKey = QString());
    static void UnregisterFrame(platform::ui::Frame *frame);
    static StateDictionaryPtr SessionStateForFrame(platform::ui::Frame *frame);

    // Both throw SuspensionManagerException for any failure inside them.
    static QCoro::Task<> SaveAsync();
    static QCoro::Task<> RestoreAsync(const QString &sessionBaseKey = QString());

    // The file's text for the current state (what SaveAsync writes).
    static QString SerializeSessionState();
    // Replaces the session state by what the text holds; throws on bad text.
    static void DeserializeSessionState(const QString &text);
    static QString SessionStateFilePath();

    // Waits for queued clean-up work before saving; the app points it at its
    // clean-up task queue.
    using IdleWaiter = std::function<QCoro::Task<>()>;
    static void SetCleanUpWaiter(IdleWaiter w);

    // How records (QObject values of page states) are written and read back:
    // the type-named JSON of the type table. The reader returns null for a
    // type it does not know, which fails the restore.
    static void SetRecordCodec(std::function<QString(const QObject *)> writer,
                               std::function<QObject *(const QString &)> reader);

    // Forgets everything (tests).
    static void ResetForTest();

private:
    static void SaveFrameNavigationState(platform::ui::Frame *frame);
    static void RestoreFrameNavigationState(platform::ui::Frame *frame);
};

} // namespace zupo
