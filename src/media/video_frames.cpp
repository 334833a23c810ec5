#include "media/video_frames.hpp"

#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>

#include "common/error.hpp"

namespace lumora::media {
namespace {

// Room for a large picture in the socket, so one is written in a single call
// and its reader's stream ends at once.
constexpr int send_buffer_size = 1 << 20;

}  // namespace

FileDescriptor VideoFrames::open_reader() {
    std::lock_guard lock(mutex_);
    if (readers_.size() >= max_readers)
        throw Error("too many readers of one video");
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw_os_error(errno);
    FileDescriptor reader_end(ends[0]);
    FileDescriptor writer_end(ends[1]);
    ::shutdown(reader_end.get(), SHUT_WR);
    ::setsockopt(writer_end.get(), SOL_SOCKET, SO_SNDBUF, &send_buffer_size,
                 sizeof send_buffer_size);
    readers_.push_back(Reader{std::move(writer_end), nullptr, 0});
    return reader_end;
}

VideoFrames::Progress VideoFrames::send_pending(Reader& reader) {
    if (!reader.picture)
        return Progress::waiting;
    while (reader.sent < reader.picture->size()) {
        const auto rest = std::span(*reader.picture).subspan(reader.sent);
        const ssize_t written =
            ::send(reader.socket.get(), rest.data(), rest.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? Progress::waiting : Progress::gone;
        }
        reader.sent += static_cast<std::size_t>(written);
    }
    return Progress::sent;
}

void VideoFrames::push(std::span<const std::uint8_t> jpeg) {
    std::lock_guard lock(mutex_);
    if (readers_.empty())
        return;
    std::shared_ptr<const std::vector<std::uint8_t>> picture;
    // A reader leaves once its picture is sent (closing its end ends the image)
    // or once the page has closed its end.
    std::erase_if(readers_, [&](Reader& reader) {
        if (!reader.picture) {
            if (!picture)
                picture =
                    std::make_shared<const std::vector<std::uint8_t>>(jpeg.begin(), jpeg.end());
            reader.picture = picture;
        }
        return send_pending(reader) != Progress::waiting;
    });
}

void VideoFrames::close_readers() {
    std::lock_guard lock(mutex_);
    readers_.clear();
}

std::size_t VideoFrames::reader_count() {
    std::lock_guard lock(mutex_);
    return readers_.size();
}

}  // namespace lumora::media
