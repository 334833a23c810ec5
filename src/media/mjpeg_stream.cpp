/*
 * Fans JPEG pictures out to readers over local socket pairs. A pushed picture is wrapped once as a
 * multipart part, and the readers free to take it share that buffer, each with its own send
 * offset. The stream keeps the write ends and hands out the read ends. One mutex guards the reader
 * list, and sends never block under it.
 */
#include "media/mjpeg_stream.hpp"

#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>

#include "common/error.hpp"

namespace lumora::media {
namespace {

// Room for a few frames of a large picture in the socket, so a reader that
// drains at its own pace rarely meets a partly sent one.
constexpr int send_buffer_size = 1 << 20;

// A picture of 1000 bytes gets a 66-byte head, so the part is 1068 bytes with its closing line
// break.
std::shared_ptr<const std::vector<std::uint8_t>> frame_part(std::span<const std::uint8_t> jpeg) {
    const std::string head = "--lumora-frame\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                             std::to_string(jpeg.size()) + "\r\n\r\n";
    auto part = std::make_shared<std::vector<std::uint8_t>>();
    part->reserve(head.size() + jpeg.size() + 2);
    part->insert(part->end(), head.begin(), head.end());
    part->insert(part->end(), jpeg.begin(), jpeg.end());
    part->push_back('\r');
    part->push_back('\n');
    return part;
}

}  // namespace

FileDescriptor MjpegStream::open_reader() {
    std::lock_guard lock(mutex_);
    if (readers_.size() >= max_readers)
        throw Error("too many readers of one video stream");
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw_os_error(errno);
    // Both descriptors are owned from here, so neither leaks if adding the reader throws.
    FileDescriptor reader_end(ends[0]);
    FileDescriptor writer_end(ends[1]);
    ::shutdown(reader_end.get(), SHUT_WR);
    ::setsockopt(writer_end.get(), SOL_SOCKET, SO_SNDBUF, &send_buffer_size,
                 sizeof send_buffer_size);
    readers_.push_back(Reader{std::move(writer_end), nullptr, 0});
    return reader_end;
}

bool MjpegStream::send_pending(Reader& reader) {
    while (reader.part && reader.sent < reader.part->size()) {
        const auto rest = std::span(*reader.part).subspan(reader.sent);
        const ssize_t written =
            ::send(reader.socket.get(), rest.data(), rest.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // A full socket keeps the reader: with 1000 of 1068 bytes sent, the next push resumes
            // at byte 1000. Other errors drop it.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        reader.sent += static_cast<std::size_t>(written);
    }
    return true;
}

void MjpegStream::push(std::span<const std::uint8_t> jpeg) {
    std::lock_guard lock(mutex_);
    if (readers_.empty())
        return;
    const auto part = frame_part(jpeg);
    std::erase_if(readers_, [&](Reader& reader) {
        // The older part is finished first, since cutting it short would break the Content-Length
        // already announced.
        if (!send_pending(reader))
            return true;
        if (reader.part && reader.sent < reader.part->size())
            return false;  // still busy with an older frame: this one is skipped
        reader.part = part;
        reader.sent = 0;
        return !send_pending(reader);
    });
}

void MjpegStream::close_readers() {
    std::lock_guard lock(mutex_);
    readers_.clear();
}

std::size_t MjpegStream::reader_count() {
    std::lock_guard lock(mutex_);
    return readers_.size();
}

}  // namespace lumora::media
