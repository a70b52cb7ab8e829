// The media module's entry: the table Media.cpp looks up after opening it.
#include "platform/media/MediaCodec.h"

extern "C" __attribute__((visibility("default"))) const platform::media::codec::Entry *zupo_media_codec_entry()
{
    namespace c = platform::media::codec;
    static const c::Entry entry{c::EntryVersion, &c::Probe, &c::FrameStripPassing, &c::Transcode, &c::BuildLoop};
    return &entry;
}
