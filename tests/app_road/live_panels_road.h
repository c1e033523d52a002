// Many live panels of small pictures in the built client against the demonstration site's loop cameras, as the
// operator "demo" sees them at login ("Demo full HD" of one panel a camera): whether every panel shows a
// picture and every panel's picture changes, how often the pictures of the first and the last panel change
// a second, how many pictures the site's recording server left out for the client, and the client's CPU.
// The road test (live_panels_road_test.cpp) judges the road; the benchmark (bench/app/live_panels_bench.cpp)
// reports its figures. Runs in the caller's network namespace.
//
//   const LivePanelsFigures figures = livePanelsRoad("live_64", 64, "640x360");
//   if (!figures.stoppedAt.empty()) ...            // the step not passed, and why
#pragma once

#include "common/base/scaling/layout_scaler.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace vexor::road {

class Road;

// A picture of the site's pattern differs from the one a few pictures before by far more than this mean
// per colour value (the pattern's moving parts and the burnt-in clock); a panel whose picture stands still
// by nothing.
inline constexpr double kLivePanelsMoved = 1.0;

struct LivePanelsFigures {
    std::string stoppedAt;  // empty when the road reached its end
    std::string why;
    // Each panel's mean difference between the first grab that showed every picture and a later one.
    std::vector<double> differences;
    // The picture changes a second of the first and the last panel (25: every picture shown).
    std::vector<double> shownRates;
    // The pictures the recording server left out for clients that read too slowly, since the site started.
    long dropped = -1;
    // The client's CPU seconds a second while the panels run, and the largest share of time its threads
    // waited for a core (above a quarter the machine's other work, not the client, decides the rates).
    double clientCpu = 0;
    double waitShare = 0;
    // The client's resident size in MB at the end of the window.
    double residentMb = 0;
    // With the reference asked for: FFmpeg's CPU seconds a second of pictures for the same decoding and
    // scaling (roadFfmpegCpu over the site's loop, one process a panel), and the resident size one more
    // decoder and scaler of the loop adds to one FFmpeg process (roadFfmpegResidentMb of two less one, at
    // the first panel's picture size); 0 when not asked for.
    double ffmpegCpu = 0;
    // The same FFmpeg processes reading their input at the stream's rate (roadFfmpegCpu paced): the work a
    // live client does, the reference of its goal.
    double ffmpegPacedCpu = 0;
    double ffmpegDecoderMb = 0;
};

// The resident size of the process in MB (VmRSS); 0 when it cannot be read.
double roadResidentMb(pid_t pid);

// One FFmpeg process decoding the stream in the file that many times at once (one input each, on one
// thread each) and scaling each to the picture's size into bgra, to its own null output: its peak resident
// size in MB, as it reports it (-benchmark); -1 when it could not be started, failed or did not tell.
double roadFfmpegResidentMb(const std::string& stream, const LayoutRect& picture, int decoders);

// The client logged in to the site of that many cameras of that picture size whose start layout shows no
// panel: its resident size in MB once settled, the base of the size a stream adds; -1 when the road did not
// get there (why says where).
double livePanelsLoggedInResidentMb(const std::string& name, int cameras, const std::string& pictureSize,
                                    std::string* why);

// FFmpeg decoding the stream in the file and scaling it bilinearly to each picture's size into the 32-bit
// pixels a window paints, one process a picture, each on one thread (`ffmpeg -threads 1 -filter_threads 1
// -i <stream> -vf scale=W:H:flags=bilinear -pix_fmt bgra -f null -`), all at once: their CPU seconds
// together from their rusage; -1 when one could not be started or failed. Paced, each reads its input at
// the stream's own rate (`-re`), as a live client gets its pictures: a process that wakes for every picture
// and waits between them costs more than one that decodes flat out, and that is the work the client does.
double roadFfmpegCpu(const std::string& stream, const std::vector<LayoutRect>& pictures, bool paced = false);

// The site's loop (its folder's full-hd.h264) that many times over, written beside it for FFmpeg's
// reference (a raw stream does not seek back, so -stream_loop cannot repeat it): each copy starts with its
// parameter sets and a key picture. Returns the file's path.
std::string roadLoopWindow(Road& road, int loops);

// The picture changes a second of the part of a picture from its centre to its lower right corner (at most
// 320x180), where the site's loop pattern (ffmpeg's testsrc2) changes in every picture: the part grabbed at
// 100 a second for that many seconds, each grab's checksum against the one before; -1 when the grab failed.
// 25 when a panel shows every picture of a camera at 25 a second.
double roadShownRate(Road& road, const LayoutRect& picture, int seconds);

// The road with that many cameras and panels (1 to 64), the cameras' pictures of that size ("640x360").
// With ffmpegReference, once the client's window is measured and the client stopped, FFmpeg's reference
// for the same pictures (ffmpegCpu).
LivePanelsFigures livePanelsRoad(const std::string& name, int panels, const std::string& pictureSize,
                                 bool ffmpegReference = false);

}  // namespace vexor::road
