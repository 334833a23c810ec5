// The eye of the start-up script (scripts/measure-startup): watches an X
// screen for a while and tells when it first showed drawn content and when it
// last changed, the same way for any program on it.
//
//   screen_watch <seconds>      (the display and its authority from the environment)
//
// Prints "first-paint <unix time>" once, and "last-change <unix time>" at each
// change (seconds, with fractions), as they are seen, so that whoever stops it
// has what was seen so far. Grabs the whole screen as fast as the server
// answers and compares one channel of a sample of its pixels.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

std::vector<unsigned char> sample_of(XImage* image) {
    std::vector<unsigned char> sample;
    for (int y = 0; y < image->height; y += sample_step) {
        for (int x = 0; x < image->width; x += sample_step)
            sample.push_back(static_cast<unsigned char>(XGetPixel(image, x, y) & 0xff));
    }
    return sample;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: screen_watch <seconds>\n");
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
    std::vector<unsigned char> previous;
    while (unix_now() < until) {
        std::unique_ptr<XImage, ImageDestroyer> image(XGetImage(
            display.get(), root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap));
        const double seen = unix_now();
        if (!image)
            continue;
        auto sample = sample_of(image.get());
        if (!painted &&
            std::set<unsigned char>(sample.begin(), sample.end()).size() >= content_shades) {
            painted = true;
            std::printf("first-paint %.3f\n", seen);
        }
        if (previous.size() == sample.size()) {
            std::size_t changed = 0;
            for (std::size_t i = 0; i < sample.size(); ++i)
                changed += previous[i] != sample[i];
            if (static_cast<double>(changed) > change_share * static_cast<double>(sample.size()))
                std::printf("last-change %.3f\n", seen);
        }
        previous = std::move(sample);
    }
    return 0;
}
