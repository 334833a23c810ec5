#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "common/file_system.hpp"

namespace lumora::media {

// The decoded frames of one remote video track, JPEG-encoded, as a live MJPEG
// stream (multipart/x-mixed-replace) for every reader: the page draws it in an
// image, so frames never pass through the page's script. A reader is the read
// end of a local socket; frames are written without waiting, and a reader still
// busy with an older frame skips the newer ones until it catches up.
class MjpegStream {
  public:
    static constexpr std::string_view content_type =
        "multipart/x-mixed-replace; boundary=lumora-frame";
    static constexpr std::size_t max_readers = 4;

    MjpegStream() = default;
    MjpegStream(const MjpegStream&) = delete;
    MjpegStream& operator=(const MjpegStream&) = delete;
    // Every reader then reads to the end of its stream.
    ~MjpegStream() = default;

    // A new reader's end of the stream; it starts with the next frame. Throws
    // lumora::Error when the socket cannot be made or max_readers are reading.
    FileDescriptor open_reader();

    // Sends one JPEG picture to every reader; any thread.
    void push(std::span<const std::uint8_t> jpeg);

    // Stops every reader at the end of its stream (the track ended).
    void close_readers();

    std::size_t reader_count();

  private:
    struct Reader {
        FileDescriptor socket;
        std::shared_ptr<const std::vector<std::uint8_t>> part;  // being sent
        std::size_t sent = 0;
    };
    // False when the reader is gone (its end was closed) and is to be dropped.
    static bool send_pending(Reader& reader);

    std::mutex mutex_;
    std::vector<Reader> readers_;
};

}  // namespace lumora::media
