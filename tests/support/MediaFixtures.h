#pragma once
// Small clips made in the test itself: a test pattern and a sine tone
// encoded as H.264 and AAC in MP4, with the defects the bad-input tests need.

#include <QString>

namespace zupo::test {

struct ClipSpec
{
    int Width = 320;
    int Height = 240;
    double Seconds = 2.0;
    int FrameRate = 30;
    bool Video = true;
    bool Audio = true;
    int Rotation = 0;            // clockwise degrees written as the display matrix
    bool FastStart = true;       // index at the front
    bool DropFirstKeyframe = false; // with no later keyframe: nothing decodable
    // Source filter of the picture; %1 = WxH, %2 = rate, %3 = seconds.
    QString Pattern = QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3");
    double ToneHz = 440;
};

// Writes the clip to path; fails the calling test (returns false) on error.
bool MakeClip(const QString &path, const ClipSpec &spec = {});

// A PNG claiming a picture of width by height, with only its first rows.
bool MakeHugePng(const QString &path, int width, int height);

} // namespace zupo::test
