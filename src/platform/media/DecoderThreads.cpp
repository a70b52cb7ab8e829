// GStreamer's FFmpeg decoders take one thread per core by default, and with
// frame threading every thread holds frames of its own: the preview of a
// 1080p clip kept some 130 MiB in them on a 15-core machine. A few threads
// decode every clip the app plays in time. The pipelines are Qt's, so the cap
// is set as each decoder joins one (an emission hook on every bin's
// "deep-element-added"), before it opens. Only GObject's API is used: the
// GStreamer library is Qt's to load.
#include "platform/media/DecoderThreads.h"

#include <cstring>
#include <glib-object.h>

namespace platform::media {

namespace {

constexpr int MaxDecoderThreads = 4;

gboolean OnDeepElementAdded(GSignalInvocationHint *, guint count, const GValue *values, gpointer)
{
    // (bin, sub-bin, element)
    if (count < 3 || !G_VALUE_HOLDS_OBJECT(&values[2])) return TRUE;
    auto *element = static_cast<GObject *>(g_value_get_object(&values[2]));
    if (!element || std::strncmp(G_OBJECT_TYPE_NAME(element), "avdec_", 6) != 0) return TRUE;
    GParamSpec *spec = g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads");
    if (!spec || spec->value_type != G_TYPE_INT) return TRUE;
    int threads = 0;
    g_object_get(element, "max-threads", &threads, nullptr);
    if (threads <= 0 || threads > MaxDecoderThreads) g_object_set(element, "max-threads", MaxDecoderThreads, nullptr);
    return TRUE; // stays for every later decoder
}

} // namespace

void LimitDecoderThreads()
{
    static bool installed = false;
    if (installed) return;
    const GType bin = g_type_from_name("GstBin");
    if (!bin) return;
    // the signal exists once the class does
    gpointer klass = g_type_class_ref(bin);
    const guint signal = g_signal_lookup("deep-element-added", bin);
    if (signal) g_signal_add_emission_hook(signal, 0, OnDeepElementAdded, nullptr, nullptr);
    g_type_class_unref(klass);
    installed = signal != 0;
}

} // namespace platform::media
