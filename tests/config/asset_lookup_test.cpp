/*
 * Tests the path from a request address to a served body: finding an entry in a table of
 * compressed assets, decompressing it and naming its MIME type. AssetTable builds a small table
 * with Brotli data made by compress(), and AssetLookup runs path cases against it. The last tests
 * call the MIME lookup and brotli_decompress() on their own, including damaged streams, which have
 * to end in an Error.
 */
#include "config/asset_lookup.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "config/brotli.hpp"

namespace lumora {
namespace {

// The size variable goes in as the buffer's capacity and comes back as the length written. Without
// the resize the unused tail would remain as trailing data, which brotli_decompress() has to
// refuse.
std::vector<std::uint8_t> compress(const std::string& text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                      out.data()));
    out.resize(size);
    return out;
}

// A small site: the page, a bundle, a stand-alone page and a folder with its own index.
class AssetTable : public ::testing::Test {
  protected:
    // Members are initialised in the order of their declaration, so the four buffers have to stay
    // declared above the table that is built from them. The table lists its keys in ascending
    // order.
    AssetTable()
        : page_(compress("<html>page</html>")),
          bundle_(compress("console.log(1)")),
          about_(compress("<html>about</html>")),
          guide_(compress("<html>guide</html>")),
          table_{{"/about.html", about_},
                 {"/assets/index-abc.js", bundle_},
                 {"/guide/index.html", guide_},
                 {"/index.html", page_}} {}

    std::vector<std::uint8_t> page_, bundle_, about_, guide_;
    std::vector<EmbeddedAsset> table_;
};

struct LookupCase {
    std::string path;
    std::string body;
    std::string mime_type;
};

class AssetLookup : public AssetTable, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(AssetLookup, AnswersWithTheAssetOrItsFallback) {
    const auto& c = GetParam();
    auto served = serve_asset(table_, c.path);
    ASSERT_TRUE(served.has_value()) << c.path;
    EXPECT_EQ(served->body, c.body) << c.path;
    EXPECT_EQ(served->mime_type, c.mime_type) << c.path;
}

// An exact key wins; otherwise /about finds /about.html and /guide finds /guide/index.html, with
// or without the closing slash. Whatever matches nothing gets the main page, even
// /assets/missing.js, which is then answered as text/html. A missing leading slash makes no
// difference.
INSTANTIATE_TEST_SUITE_P(
    Paths, AssetLookup,
    ::testing::Values(LookupCase{"/", "<html>page</html>", "text/html"},
                      LookupCase{"/index.html", "<html>page</html>", "text/html"},
                      LookupCase{"/assets/index-abc.js", "console.log(1)", "text/javascript"},
                      LookupCase{"assets/index-abc.js", "console.log(1)", "text/javascript"},
                      LookupCase{"/about", "<html>about</html>", "text/html"},
                      LookupCase{"/guide", "<html>guide</html>", "text/html"},
                      LookupCase{"/guide/", "<html>guide</html>", "text/html"},
                      LookupCase{"/settings", "<html>page</html>", "text/html"},
                      LookupCase{"/assets/missing.js", "<html>page</html>", "text/html"},
                      LookupCase{"", "<html>page</html>", "text/html"}));

TEST_F(AssetTable, FindsNothingWithoutThePage) {
    // The page is the last entry of the table, so leaving out one element at the end removes the
    // fallback and nothing else.
    std::vector<EmbeddedAsset> no_page(table_.begin(), table_.end() - 1);
    EXPECT_EQ(find_asset(no_page, "/settings"), nullptr);
    EXPECT_FALSE(serve_asset(no_page, "/settings").has_value());
    EXPECT_NE(find_asset(no_page, "/about"), nullptr);
}

TEST_F(AssetTable, ReportsACorruptAssetInsteadOfServingIt) {
    std::vector<std::uint8_t> corrupt = {0x1b, 0xff, 0x00, 0x42};
    std::vector<EmbeddedAsset> table{{"/index.html", corrupt}};
    EXPECT_THROW(serve_asset(table, "/"), Error);
}

struct MimeCase {
    std::string path;
    std::string mime_type;
};

class MimeTypes : public ::testing::TestWithParam<MimeCase> {};

TEST_P(MimeTypes, FollowTheExtension) {
    EXPECT_EQ(mime_type_for_path(GetParam().path), GetParam().mime_type);
}

// Only the extension at the very end counts: a dot in a folder name is ignored, and .js.gz is not
// taken for a script.
INSTANTIATE_TEST_SUITE_P(
    Extensions, MimeTypes,
    ::testing::Values(MimeCase{"/index.html", "text/html"},
                      MimeCase{"/assets/index-Bu5FM7TK.js", "text/javascript"},
                      MimeCase{"/assets/index-DXqA0l7-.css", "text/css"},
                      MimeCase{"/assets/bear_icon-BuC0BMKO.svg", "image/svg+xml"},
                      MimeCase{"/assets/vt323-latin-400-normal.woff2", "font/woff2"},
                      MimeCase{"/assets/vt323-latin-400-normal.woff", "font/woff"},
                      MimeCase{"/data.bin", "application/octet-stream"},
                      MimeCase{"/README", "application/octet-stream"},
                      MimeCase{"/a.js/README", "application/octet-stream"},
                      MimeCase{"/archive.js.gz", "application/octet-stream"}));

// The fixed seed gives the same text on each run. Four equally likely letters carry two bits each,
// so 200000 characters need about 50000 bytes, and the output is some four times the size of its
// input. The empty text still has a stream of its own.
TEST(Brotli, RoundTripsLargeAndEmptyContent) {
    std::mt19937 random(7);
    std::string text;
    for (int i = 0; i < 200000; ++i) {
        text += static_cast<char>('a' + random() % 4);
    }
    for (const std::string& original : {text, std::string()}) {
        EXPECT_EQ(brotli_decompress(compress(original)), original);
    }
}

// A stream has to end exactly where its data ends: two bytes too few and one zero byte too many
// are both errors.
TEST(Brotli, RefusesTruncatedAndTrailingData) {
    auto stream = compress(std::string(5000, 'x') + "end");
    auto truncated = std::vector<std::uint8_t>(stream.begin(), stream.end() - 2);
    EXPECT_THROW(brotli_decompress(truncated), Error);
    auto trailing = stream;
    trailing.push_back(0);
    EXPECT_THROW(brotli_decompress(trailing), Error);
}

}  // namespace
}  // namespace lumora
