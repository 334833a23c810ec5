#pragma once

#include <string>

#include "program_window.hpp"

namespace lumora::testing {

// A JavaScript function of an element: whether it shows a picture of the size.
// The native engine's pictures are drawn into a canvas the views show, which
// keeps the browser's default 300x150 until the first picture is drawn; a
// stream of the page's own engine plays in a video element.
inline std::string picture_of_size(int width, int height) {
    const std::string w = std::to_string(width), h = std::to_string(height);
    return "((e) => e instanceof HTMLCanvasElement ? e.width === " + w + " && e.height === " + h +
           " : e?.videoWidth === " + w + " && e?.videoHeight === " + h + " && e.currentTime > 0)";
}

// A script that holds once the element the selector finds shows a picture of
// the size whose pixels changed since the script last looked (the test
// picture moves): a picture frozen after its first frames fails it. A video
// element's current frame is read through a canvas of its own.
inline std::string shows_moving_picture(const std::string& selector, int width, int height) {
    return "const [selector, ofSize] = [" + quoted(selector) + ", " +
           picture_of_size(width, height) + "];" + R"(
        const e = document.querySelector(selector);
        if (!ofSize(e)) return false;
        let shown = e;
        if (!(e instanceof HTMLCanvasElement)) {
            shown = document.createElement('canvas');
            [shown.width, shown.height] = [e.videoWidth, e.videoHeight];
            shown.getContext('2d').drawImage(e, 0, 0);
        }
        const pixels = shown.getContext('2d').getImageData(0, 0, shown.width, shown.height).data;
        let digest = 0;
        for (let i = 0; i < pixels.length; i += 4) digest = (digest * 31 + pixels[i]) >>> 0;
        const seen = (window.__pictureDigests ??= {});
        const changed = seen[selector] !== undefined && seen[selector] !== digest;
        seen[selector] = digest;
        return changed;
    )";
}

}  // namespace lumora::testing
