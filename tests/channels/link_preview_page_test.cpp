/*
 * Fixes how preview values are picked out of raw HTML, without any network. page_text cuts a body
 * to the size limit and makes it valid UTF-8, and read_page_preview then searches that text for
 * title, description, image and site name, falling back from one source to the next. The matching
 * is plain text search and not HTML parsing, so the table also pins down what it does not
 * recognise.
 */
#include "channels/link_preview_page.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumora {
namespace {

using std::nullopt;

// Image and site name default to nullopt, so a row that leaves them out asserts that the page
// yields neither.
struct PageCase {
    const char* what;
    std::string page;
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> image = nullopt;
    std::optional<std::string> site_name = nullopt;
};

// The value is searched for from the matched pattern onward, across tag borders. In the row with
// og:title lacking content, the next content attribute belongs to the description tag, so title
// and description both become "Y". Blank meta values fall through to the next source, while a
// blank title element ends the search with an empty string.
const PageCase page_cases[] = {
    {"a Cyrillic og:title comes whole, its first letter included",
     R"(<meta property="og:title" content="Привет">)", "Привет", nullopt},
    {"og:title wins over the title element",
     R"(<title>Element</title><meta property="og:title" content="Meta">)", "Meta", nullopt},
    {"a title element is trimmed", "<html><TITLE>  word \n</title>", "word", nullopt},
    {"an upper-case closing tag is not recognised", "<title>word</TITLE>", nullopt, nullopt},
    {"an opening tag with attributes is not recognised", "<title lang=\"ru\">word</title>", nullopt,
     nullopt},
    {"an empty title element counts as found", "<title>   </title>", "", nullopt},
    {"a tag without content takes the value of a later tag",
     R"(<meta property="og:title"><meta name="description" content="Y">)", "Y", "Y"},
    {"another attribute before the pattern prevents the match",
     R"(<meta id="x" property="og:title" content="A"><meta name="twitter:title" content="B">)", "B",
     nullopt},
    {"two blanks prevent the match", R"(<meta  property="og:title" content="A"><title>C</title>)",
     "C", nullopt},
    {"single quotes are not recognised", R"(<meta name='description' content='D'>)", nullopt,
     nullopt},
    {"the pattern's letters match in any case", R"(<META PROPERTY="OG:TITLE" CONTENT="Up">)", "Up",
     nullopt},
    {"values stay as written", R"(<meta property="og:title" content=" Fish &amp; Chips ">)",
     "Fish &amp; Chips", nullopt},
    {"an empty value counts as nothing",
     R"(<meta property="og:title" content="  "><title>T</title>)", "T", nullopt},
    {"no closing quote gives nothing", R"(<meta property="og:title" content="open)", nullopt,
     nullopt},
    {"descriptions in their order of preference",
     R"(<meta name="twitter:description" content="tw"><meta name="description" content="plain">)",
     nullopt, "plain"},
    {"og:description first",
     R"(<meta name="description" content="plain"><meta property="og:description" content="og">)",
     nullopt, "og"},
    {"image and site name", R"(<meta property="og:site_name" content="Site">
        <meta name="twitter:image" content="/img/a.png"><title>T</title>)",
     "T", nullopt, "/img/a.png", "Site"},
    {"Unicode white space is trimmed, Cyrillic kept", "<title>\u00a0\u3000Ёлка\u2003</title>",
     "Ёлка", nullopt},
};

TEST(LinkPreviewPage, ReadsEachValueFromItsFirstSource) {
    for (const PageCase& c : page_cases) {
        SCOPED_TRACE(c.what);
        const PagePreview preview = read_page_preview(c.page);
        EXPECT_EQ(preview.title, c.title);
        EXPECT_EQ(preview.description, c.description);
        EXPECT_EQ(preview.image, c.image);
        EXPECT_EQ(preview.site_name, c.site_name);
    }
}

TEST(LinkPreviewPage, CaseFoldingKeepsByteOffsetsOfUtf8Text) {
    // "İ" lower-cases to two code points in Unicode; a search that folded the text would
    // shift every offset after it and cut the value.
    const std::string page = "İİİİ<meta property=\"og:title\" content=\"Значение\">";
    // Each "İ" takes 2 bytes, so the tag starts at byte 8. Full lower-casing makes 3 bytes of
    // each, which would move every later offset by 4.
    EXPECT_EQ(extract_meta_tags(page, "property", "og:title"), "Значение");
}

TEST(LinkPreviewPage, LooksOnlyAtTheFirstPartOfTheBody) {
    // The filler fills the limit exactly, so the tag begins at the first byte that is dropped.
    const std::string filler(preview_page_limit, ' ');
    const std::string late = filler + R"(<meta property="og:title" content="late">)";
    EXPECT_EQ(read_page_preview(page_text(late)).title, nullopt);

    // A character cut by the limit becomes U+FFFD and nothing past it is kept.
    const std::string cut = std::string(preview_page_limit - 1, 'a') + "Ж" + "tail";
    // "Ж" takes two bytes and only its first fits under the limit. U+FFFD takes three, so the
    // result is 2 bytes longer than the limit.
    const std::string text = page_text(cut);
    EXPECT_EQ(text, std::string(preview_page_limit - 1, 'a') + "\uFFFD");
}

TEST(LinkPreviewPage, OnlyHtmlContentTypesPass) {
    // The comparison is case-sensitive, and parameters after the type are accepted. Bytes outside
    // ASCII spoil the whole value, even behind a correct text/html.
    const struct {
        const char* value;
        bool html;
    } types[] = {
        {"text/html", true},  {"text/html; charset=utf-8", true},
        {"TEXT/HTML", false}, {"application/xhtml+xml", false},
        {"", false},          {"text/html; name=\xd0\x96", false},
    };
    for (const auto& type : types) {
        SCOPED_TRACE(type.value);
        EXPECT_EQ(is_html_content_type(type.value), type.html);
    }
}

}  // namespace
}  // namespace lumora
