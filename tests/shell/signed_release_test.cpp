/*
 * Checks what ties a signed file to the release on offer. parse_signed_release reads the file and
 * version out of a signature's comment, require_signed_release compares them with the offered
 * release and the running version, and file_name_of_url gives the name a download address stands
 * for. A refusal is an Error, and an accepted release just returns.
 */
#include "shell/signed_release.hpp"

#include <gtest/gtest.h>

#include "common/error.hpp"

namespace lumora {
namespace {

TEST(SignedRelease, TheCommentsFieldsAreReadWhateverTheirOrderAndNeighbours) {
    // Fields are separated by tabs; timestamp and note are passed over, though note holds a second
    // colon.
    const SignedRelease release = parse_signed_release(
        "timestamp:1700000000\tversion:2.25.0\tfile:Lumora.AppImage\tnote:a:b");
    EXPECT_EQ(release.file, "Lumora.AppImage");
    EXPECT_EQ(release.version, "2.25.0");
}

TEST(SignedRelease, OnlyANewerSignedBuildUnderTheOfferedNameAndVersionPasses) {
    struct Case {
        SignedRelease signed_release;
        OfferedRelease offered;
        bool passes;
    };
    // Signed file and version come first, then the offered file, offered version and running
    // version. 2.25.0-rc.1 comes before 2.25.0, so it is not newer; 2.25.0+b1 is refused because
    // it is not the offered 2.25.0 to the letter.
    const Case cases[] = {
        {{"Lumora.AppImage", "2.25.0"}, {"Lumora.AppImage", "2.25.0", "2.24.0"}, true},
        {{"Lumora.AppImage", "2.25.0"}, {"Lumora.AppImage", "2.25.0", "2.25.0"}, false},
        {{"Lumora.AppImage", "2.25.0"}, {"Lumora.AppImage", "2.25.0", "3.0.0"}, false},
        {{"Lumora.AppImage", "2.25.0-rc.1"}, {"Lumora.AppImage", "2.25.0-rc.1", "2.25.0"}, false},
        {{"Lumora.AppImage", "2.25.0+b1"}, {"Lumora.AppImage", "2.25.0", "2.24.0"}, false},
        {{"Lumora.AppImage", "2.25.0"}, {"Other.AppImage", "2.25.0", "2.24.0"}, false},
        {{"Lumora.AppImage", "new"}, {"Lumora.AppImage", "new", "2.24.0"}, false},
    };
    for (const Case& c : cases) {
        const std::string what = c.signed_release.version + " over " + c.offered.running_version +
                                 " as " + c.offered.file;
        if (c.passes)
            EXPECT_NO_THROW(require_signed_release(c.signed_release, c.offered)) << what;
        else
            EXPECT_THROW(require_signed_release(c.signed_release, c.offered), Error) << what;
    }
}

TEST(SignedRelease, EmptyFieldsAreRefused) {
    EXPECT_THROW(parse_signed_release("file:\tversion:2.25.0"), Error);
    EXPECT_THROW(parse_signed_release("file:Lumora.AppImage\tversion:"), Error);
    EXPECT_THROW(parse_signed_release(""), Error);
}

TEST(SignedRelease, TheFileNameIsTheUrlsLastSegment) {
    EXPECT_EQ(file_name_of_url("https://u.example/r/2.25.0/Lumora.AppImage"), "Lumora.AppImage");
    // The query and fragment do not count as part of the name.
    EXPECT_EQ(file_name_of_url("https://u.example/Lumora.AppImage?token=1#x"), "Lumora.AppImage");
    EXPECT_EQ(file_name_of_url("https://u.example/files/"), "");
}

}  // namespace
}  // namespace lumora
