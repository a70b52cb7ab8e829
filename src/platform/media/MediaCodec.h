#pragma once
// The FFmpeg half of Media.h, built as a module of its own (zupo-media.so)
// that Media.cpp opens on the first call needing it. Linking FFmpeg into the
// app made every launch resolve its hundred-odd libraries before the first
// frame, though only posting and loop building decode or encode anything.
// Both sides are built from one tree, so the table passes C++ types as they are.

#include <functional>
#include <memory>

#include "platform/media/Media.h"

namespace platform::media::codec {

// Raised whenever a member below changes its signature.
constexpr int EntryVersion = 1;

// Effects are registered in the app, so the module asks the app to make them.
using AudioEffectFactory = std::function<std::unique_ptr<IAudioEffect>(const AudioEffectDefinition &)>;

struct Entry
{
    int Version;
    MediaResult<MediaInfo> (*Probe)(const QString &path);
    MediaResult<StripFrames> (*FrameStripPassing)(const QString &path, const QList<qint64> &timesUs,
                                                  const QList<qint64> &passingTimesUs, QSize size,
                                                  const Cancellation &cancel);
    MediaResult<QString> (*Transcode)(const TranscodeRequest &request, const ProgressHandler &progress,
                                      const Cancellation &cancel);
    MediaResult<LoopResult> (*BuildLoop)(const LoopRequest &request, const AudioEffectFactory &createEffect,
                                         const ProgressHandler &progress, const Cancellation &cancel);
};

// The module's implementations (also linked directly by code that uses the
// FFmpeg helpers itself).
MediaResult<MediaInfo> Probe(const QString &path);
MediaResult<StripFrames> FrameStripPassing(const QString &path, const QList<qint64> &timesUs,
                                           const QList<qint64> &passingTimesUs, QSize size,
                                           const Cancellation &cancel);
MediaResult<QString> Transcode(const TranscodeRequest &request, const ProgressHandler &progress,
                               const Cancellation &cancel);
MediaResult<LoopResult> BuildLoop(const LoopRequest &request, const AudioEffectFactory &createEffect,
                                  const ProgressHandler &progress, const Cancellation &cancel);

} // namespace platform::media::codec

// The one symbol the module exports.
#define ZUPO_MEDIA_CODEC_ENTRY "zupo_media_codec_entry"
extern "C" const platform::media::codec::Entry *zupo_media_codec_entry();
