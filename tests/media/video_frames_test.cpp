/*
 * Checks how VideoFrames hands pictures to its readers: a reader waits, gets the next picture
 * pushed and then the end of its stream. Everything runs on one thread, with pushes made before
 * the readers read, and read_now() looks at a stream without blocking.
 */
#include "media/video_frames.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/error.hpp"

namespace lumora::media {
namespace {

std::vector<std::uint8_t> picture(std::size_t size, std::uint8_t fill) {
    return std::vector<std::uint8_t>(size, fill);
}

// What the reader's end holds now, and whether its stream has ended.
struct Read {
    std::string bytes;
    bool ended = false;
};

Read read_now(const FileDescriptor& reader) {
    Read read;
    char chunk[65536];
    while (true) {
        // A zero timeout makes poll return at once, so an open stream with nothing in it gives
        // `ended` false instead of a hang.
        pollfd ready{reader.get(), POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0)
            return read;
        const ssize_t n = ::read(reader.get(), chunk, sizeof chunk);
        if (n <= 0) {
            read.ended = true;
            return read;
        }
        read.bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

TEST(VideoFrames, EachReaderGetsTheNextPictureWholeAndThenTheEndOfItsStream) {
    VideoFrames frames;
    frames.push(picture(10, 1));  // nobody waits: nothing is kept
    FileDescriptor first = frames.open_reader();
    FileDescriptor second = frames.open_reader();
    EXPECT_EQ(read_now(first).bytes, "");
    EXPECT_FALSE(read_now(first).ended) << "it waits for a picture";

    // 102400 bytes are more than one 65536-byte chunk, so the reader needs several reads. push
    // must also return although nobody is reading yet.
    const auto large = picture(100 * 1024, 7);
    frames.push(large);
    // Opened between the two pushes, so it gets the three bytes and nothing of the large picture.
    FileDescriptor late = frames.open_reader();
    frames.push(picture(3, 9));
    for (const FileDescriptor* reader : {&first, &second}) {
        const Read read = read_now(*reader);
        EXPECT_EQ(read.bytes, std::string(large.begin(), large.end()));
        EXPECT_TRUE(read.ended);
    }
    const Read later = read_now(late);
    EXPECT_EQ(later.bytes, "\x09\x09\x09") << "a reader starts with the picture after it came";
    EXPECT_TRUE(later.ended);
    EXPECT_EQ(frames.reader_count(), 0u);
}

TEST(VideoFrames, AReaderThatLeftIsDroppedAndTheWaitingOnesAreBounded) {
    VideoFrames frames;
    std::vector<FileDescriptor> readers;
    for (std::size_t i = 0; i < VideoFrames::max_readers; ++i)
        readers.push_back(frames.open_reader());
    EXPECT_THROW(frames.open_reader(), Error);
    readers.front() = FileDescriptor();  // the page gave up on its image
    frames.push(picture(4, 2));
    // The reader that left was dropped and the others were served, so no place stays taken.
    EXPECT_EQ(frames.reader_count(), 0u);
    EXPECT_EQ(read_now(readers.back()).bytes, "\x02\x02\x02\x02");
}

TEST(VideoFrames, ClosingEndsEveryWaitingStreamWithoutAPicture) {
    VideoFrames frames;
    FileDescriptor reader = frames.open_reader();
    // The stream ends with no bytes, which a reader can tell from one still waiting.
    frames.close_readers();
    const Read read = read_now(reader);
    EXPECT_EQ(read.bytes, "");
    EXPECT_TRUE(read.ended);
}

}  // namespace
}  // namespace lumora::media
