/*
 * Counts by hooking the process-wide Qt message handler and GLib's handler for one log domain,
 * then passing each message on. The counters and the saved handler belong to the file, not the
 * object: a second live instance would zero the counts and save OnQtMessage as its own
 * predecessor, so it would call itself without end.
 */
#include "support/BackendWarnings.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <glib.h>

namespace zupo::test {

namespace {
// The backend's threads log too.
std::atomic<int> g_blocked{0};
std::atomic<int> g_criticals{0};
QtMessageHandler g_previousQt = nullptr;
guint g_handler = 0;

void OnQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(QLatin1String("Failed to start video surface"))) ++g_blocked;
    if (g_previousQt) g_previousQt(type, context, text);
}

void OnGLibMessage(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer)
{
    ++g_criticals;
    g_log_default_handler(domain, level, message, nullptr);
}
} // namespace

BackendWarnings::BackendWarnings()
{
    g_blocked = 0;
    g_criticals = 0;
    g_previousQt = qInstallMessageHandler(OnQtMessage);
    // GLib picks a handler only if its mask covers all of a message's flags, so fatal and
    // recursive criticals need theirs listed.
    g_handler = g_log_set_handler("GStreamer", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                                  OnGLibMessage, nullptr);
}

BackendWarnings::~BackendWarnings()
{
    g_log_remove_handler("GStreamer", g_handler);
    qInstallMessageHandler(g_previousQt);
}

int BackendWarnings::BlockedSurfaces() const { return g_blocked; }
int BackendWarnings::GStreamerCriticals() const { return g_criticals; }

} // namespace zupo::test
