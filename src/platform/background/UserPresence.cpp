/*
 * Answers from a replaceable function when one is set, otherwise from one blocking D-Bus property
 * read, with g_lock guarding that function between threads.
 */
#include "platform/background/UserPresence.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QMutex>

namespace platform::background {

namespace {
QMutex g_lock;
std::function<bool()> g_answer;

// A login manager that stays silent holds the calling thread for up to 3000 ms; the reply is then
// invalid and the result true.
bool AskLogind()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return true;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1/session/auto"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.login1.Session") << QStringLiteral("IdleHint");
    const QDBusReply<QDBusVariant> reply = bus.call(call, QDBus::Block, 3000);
    if (!reply.isValid()) return true;
    const QVariant idle = reply.value().variant();
    if (idle.typeId() != QMetaType::Bool) return true;
    return !idle.toBool();
}
} // namespace

bool UserPresence::IsUserPresent()
{
    std::function<bool()> answer;
    {
        // The function is copied out and called after the lock is released: it could call
        // SetAnswer, and locking a QMutex twice in one thread deadlocks.
        QMutexLocker lock(&g_lock);
        answer = g_answer;
    }
    return answer ? answer() : AskLogind();
}

void UserPresence::SetAnswer(std::function<bool()> answer)
{
    QMutexLocker lock(&g_lock);
    g_answer = std::move(answer);
}

} // namespace platform::background
