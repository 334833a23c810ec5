// The eye of the start-up script (scripts/measure-startup): watches an X
// screen for a while and tells when it first showed drawn content and when it
// last changed, the same way for any program on it.
//
//   screen_watch <seconds> [<x>,<y>,<width>,<height>]
//                               (the display and its authority from the environment)
//
// Prints "first-paint <unix time>" once, and "last-change <unix time>" at each
// change (seconds, with fractions), as they are seen, so that whoever stops it
// has what was seen so far. With a region (screen pixels), also
// "region-change <unix time>" at each change inside it: the start-up script
// watches a window's list there. Grabs the whole screen as fast as the server
// answers and compares one channel of a sample of its pixels.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace {

// Every 7th pixel of every 7th line: enough to tell text from a blank window
// and to see a view change.
constexpr int sample_step = 7;
// The root's pattern and a blank window show two or three shades; drawn text,
// smoothed at its edges, brings more.
constexpr std::size_t content_shades = 8;
// Changes smaller than this share of the sample are a blinking caret.
constexpr double change_share = 0.002;

double unix_now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

std::vector<unsigned char> sample_of(XImage* image, const Area& region) {
    std::vector<unsigned char> sample;
    const int right = std::min(image->width, region.x + region.width);
    const int bottom = std::min(image->height, region.y + region.height);
    for (int y = std::max(0, region.y); y < bottom; y += sample_step) {
        for (int x = std::max(0, region.x); x < right; x += sample_step)
            sample.push_back(static_cast<unsigned char>(XGetPixel(image, x, y) & 0xff));
    }
    return sample;
}

// Whether more than a caret's worth of the sample differs from the one before.
bool changed_from(const std::vector<unsigned char>& previous,
                  const std::vector<unsigned char>& sample) {
    if (previous.size() != sample.size())
        return false;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < sample.size(); ++i)
        changed += previous[i] != sample[i];
    return static_cast<double>(changed) > change_share * static_cast<double>(sample.size());
}

std::optional<Area> parse_area(const char* text) {
    Area region;
    if (std::sscanf(text, "%d,%d,%d,%d", &region.x, &region.y, &region.width, &region.height) !=
            4 ||
        region.width <= 0 || region.height <= 0)
        return std::nullopt;
    return region;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Area> watched = argc == 3 ? parse_area(argv[2]) : std::nullopt;
    if (argc < 2 || argc > 3 || (argc == 3 && !watched)) {
        std::fprintf(stderr, "usage: screen_watch <seconds> [<x>,<y>,<width>,<height>]\n");
        return 2;
    }
    const double until = unix_now() + std::atof(argv[1]);
    std::unique_ptr<Display, DisplayCloser> display;
    while (!display && unix_now() < until) {
        display.reset(XOpenDisplay(nullptr));
        if (!display)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!display) {
        std::fprintf(stderr, "screen_watch: no display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display.get());
    XWindowAttributes attributes;
    XGetWindowAttributes(display.get(), root, &attributes);

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bool painted = false;
    const Area screen{0, 0, attributes.width, attributes.height};
    std::vector<unsigned char> previous;
    std::vector<unsigned char> previous_region;
    while (unix_now() < until) {
        std::unique_ptr<XImage, ImageDestroyer> image(XGetImage(
            display.get(), root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap));
        const double seen = unix_now();
        if (!image)
            continue;
        auto sample = sample_of(image.get(), screen);
        if (!painted &&
            std::set<unsigned char>(sample.begin(), sample.end()).size() >= content_shades) {
            painted = true;
            std::printf("first-paint %.3f\n", seen);
        }
        if (changed_from(previous, sample))
            std::printf("last-change %.3f\n", seen);
        previous = std::move(sample);
        if (watched) {
            auto region_sample = sample_of(image.get(), *watched);
            if (changed_from(previous_region, region_sample))
                std::printf("region-change %.3f\n", seen);
            previous_region = std::move(region_sample);
        }
    }
    return 0;
}
