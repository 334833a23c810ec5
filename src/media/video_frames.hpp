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

// The decoded pictures of one remote video track, JPEG-encoded, for the page:
// each reader gets the next picture that arrives, whole, and then the end of its
// stream, so an image loads exactly one picture. The page asks again once it has
// drawn one, which paces it at the frame rate without polling, and a page that
// draws slowly skips pictures instead of queueing them. A reader is the read end
// of a local socket; pictures are written without waiting.
class VideoFrames {
  public:
    static constexpr std::string_view content_type = "image/jpeg";
    // Requests of one track waiting at once (the page keeps one per drawn video).
    static constexpr std::size_t max_readers = 4;

    VideoFrames() = default;
    VideoFrames(const VideoFrames&) = delete;
    VideoFrames& operator=(const VideoFrames&) = delete;
    // Every reader then reaches the end of its stream.
    ~VideoFrames() = default;

    // A new reader's end: it gets the next picture pushed. Throws lumora::Error
    // when the socket cannot be made or max_readers are waiting.
    FileDescriptor open_reader();

    // Sends the picture to every reader waiting for one; any thread.
    void push(std::span<const std::uint8_t> jpeg);

    // Ends every reader's stream (the track ended); a picture being sent is cut.
    void close_readers();

    std::size_t reader_count();

  private:
    struct Reader {
        FileDescriptor socket;
        std::shared_ptr<const std::vector<std::uint8_t>> picture;  // being sent
        std::size_t sent = 0;
    };
    enum class Progress { waiting, sent, gone };
    static Progress send_pending(Reader& reader);

    std::mutex mutex_;
    std::vector<Reader> readers_;
};

}  // namespace lumora::media
