#pragma once
// Small clips made in the test itself: a test pattern and a sine tone
// encoded as H.264 and AAC in MP4, with the defects the bad-input tests need.

#include <QString>
#include <QtGlobal>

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
    bool BFrames = false;        // pictures shown out of decoding order; a keyframe every 250 frames
    // Source filter of the picture; %1 = WxH, %2 = rate, %3 = seconds.
    QString Pattern = QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3");
    double ToneHz = 440;
};

// Writes the clip to path; fails the calling test (returns false) on error.
bool MakeClip(const QString &path, const ClipSpec &spec = {});

// A silent 30 fps clip whose flat grey picture tells which frame it is: the
// grey steps up with each frame and starts again every 50 frames. Its
// keyframes are the encoder's default, one every 250 frames (8.33 s).
ClipSpec CountingClip(int width, int height, double seconds);
// The grey (0 to 255) of frame n of a counting clip, as decoded to RGB.
double CountingGray(int frame);
// The frame of a clip at frameRate nearest to timeUs (a tie takes the earlier).
int NearestFrame(qint64 timeUs, int frameRate = 30);

// A PNG claiming a picture of width by height, with only its first rows.
bool MakeHugePng(const QString &path, int width, int height);

} // namespace zupo::test
