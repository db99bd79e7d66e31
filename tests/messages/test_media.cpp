// Media catalogue: building and destroying it, reading "media" documents into
// it and composing its card types.

#include "Files.h"
#include <gtest/gtest.h>

#include <type_traits>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SKDMediaParser.h"
#include "SKDSetMedia.h"
#include "SKMedia.h"

using namespace Serak;

// The catalogue frees its lists itself: a copy would free them twice.
static_assert(!std::is_copy_constructible<_SKMediaInfo>::value && !std::is_copy_assignable<_SKMediaInfo>::value,
              "a catalogue is never copied");

namespace {

// Names are relative to messages/docs/, the folder that also holds the expected composed
// documents.
std::string ReadFixture(const std::string& name)
{
    return dvtest::ReadFixture(std::string("messages/docs/") + name);
}

// A built catalogue, destroyed with DestroySKMedia at the end of the test.
struct Catalogue {
    _SKMediaInfo* media;
    // The order matters: GetSKMedia returns a catalogue whose lists are null, and BuildSKMedia
    // creates them. Tests that need the null state call GetSKMedia themselves instead of using
    // this type.
    Catalogue() : media(GetSKMedia()) { BuildSKMedia(media); }
    ~Catalogue() { DestroySKMedia(media); }
    _SKMediaInfo& operator*() { return *media; }
};

// Uses a new parser for each call, so whatever adds up over two calls is held by the catalogue and
// not by the parser.
bool Parse(_SKMediaInfo& media, const std::string& doc)
{
    SKDMediaParser parser;
    // Only the first character is named, and the parser reaches the rest through its address. The
    // text must therefore be contiguous and outlive the call, which std::string gives; for an
    // empty string doc[0] is the terminator.
    return parser.GetMedia(doc[0], static_cast<int>(doc.size()), media);
}

// The composed document as narrow text.
std::string Compose(_SKMediaInfo& media, char selector, bool direct, bool* result = nullptr)
{
    // Filled with '#' so that a missing terminator shows up as trailing '#' characters in the
    // compared text.
    std::vector<wchar_t> out(16384, L'#');
    SKDSetMedia composer;
    bool ok = composer.SetMedia(media, out.data(), static_cast<int>(out.size()), selector, direct);
    if (result)
        *result = ok;
    std::string text;
    for (wchar_t c : out) {
        if (c == L'\0')
            break;
        // Narrowing character by character is enough here because the expected texts built in
        // these tests are plain ASCII.
        text += static_cast<char>(c);
    }
    return text;
}

// ---- life of the catalogue ------------------------------------------------

TEST(MediaCatalogue, NewCatalogueIsEmptyUntilBuilt)
{
    // Destroyed by hand, not through Catalogue, because the state before BuildSKMedia is what the
    // first checks look at.
    _SKMediaInfo* media = GetSKMedia();
    ASSERT_NE(nullptr, media);
    EXPECT_EQ(nullptr, media->cards);
    EXPECT_EQ(nullptr, media->films);
    EXPECT_EQ(nullptr, media->ribbons);
    EXPECT_EQ(nullptr, media->laminates);
    BuildSKMedia(media);
    ASSERT_NE(nullptr, media->cards);
    ASSERT_NE(nullptr, media->laminates);
    EXPECT_TRUE(media->cards->empty());
    // Building again keeps the lists (and their entries) instead of leaking them.
    SKCardList* cards = media->cards;
    BuildSKMedia(media);
    // The same pointer after the second build shows that the list was kept, not replaced.
    EXPECT_EQ(cards, media->cards);
    DestroySKMedia(media);
}

TEST(MediaCatalogue, DestroyReleasesEverythingParsed)
{
    // LeakSanitizer reports whatever this leaves behind.
    _SKMediaInfo* media = GetSKMedia();
    BuildSKMedia(media);
    ASSERT_TRUE(Parse(*media, ReadFixture("media.xml")));
    // The second parse adds to the lists of the first, so the destroy call has two sets of entries
    // to free.
    ASSERT_TRUE(Parse(*media, ReadFixture("media.xml")));
    DestroySKMedia(media);
    // A null catalogue is accepted and ignored.
    DestroySKMedia(nullptr);
}

TEST(MediaCatalogue, DestructorReleasesListsStillAttached)
{
    // The unique_ptr ends the catalogue with a plain delete, so its destructor has to free the
    // lists; DestroySKMedia is not called here.
    std::unique_ptr<_SKMediaInfo> media(GetSKMedia());
    BuildSKMedia(media.get());
    ASSERT_TRUE(Parse(*media, ReadFixture("media.xml")));
    // A list already gone is skipped.
    for (_MediaEntryInfo* film : *media->films)
        delete film;
    delete media->films;
    // The null is what tells the destructor to skip this list. With the old pointer left in place
    // it would free the films a second time.
    media->films = nullptr;
}

// ---- parsing --------------------------------------------------------------

TEST(MediaParser, ReadsEveryGroupInDocumentOrder)
{
    Catalogue media;
    ASSERT_TRUE(Parse(*media, ReadFixture("media.xml")));
    // ASSERT rather than EXPECT, because the lines below index into these lists and must not run
    // when entries are missing.
    ASSERT_EQ(3u, media.media->cards->size());
    ASSERT_EQ(1u, media.media->films->size());
    ASSERT_EQ(2u, media.media->ribbons->size());
    ASSERT_EQ(1u, media.media->laminates->size());

    const _CardInfo& c0 = *(*media.media->cards)[0];
    EXPECT_EQ(0, c0.type);
    EXPECT_STREQ("CRD-0100", c0.halvo_part_number);
    EXPECT_STREQ("PVC 30 mil", c0.description);
    // Float fields are read from decimal text, so they are compared with the few-units tolerance
    // of EXPECT_FLOAT_EQ.
    EXPECT_FLOAT_EQ(0.76f, c0.thickness);
    EXPECT_EQ(2, c0.coercivity);
    EXPECT_EQ(1, c0.mag_stripe);
    EXPECT_EQ(0, c0.contact_encode);
    EXPECT_EQ(1, c0.non_contact_encode);
    // Only values are read: the bounds stay 0 and nothing is clamped.
    EXPECT_EQ(0, c0.transfer_temps.top_single.min);
    EXPECT_EQ(0, c0.transfer_temps.top_single.max);
    // The value is stored although it lies above the maximum of 0 checked just before; a clamp to
    // the bounds would have turned 180 into 0.
    EXPECT_EQ(180, c0.transfer_temps.top_single.val);
    EXPECT_EQ(170, c0.transfer_temps.bot_double.val);
    EXPECT_FLOAT_EQ(2.25f, c0.transfer_speeds.output_single.val);
    EXPECT_FLOAT_EQ(0.5f, c0.transfer_speeds.output_double.val);
    EXPECT_EQ(-5, c0.laminator_adjustments.top_temp_adjust.val);
    EXPECT_FLOAT_EQ(0.75f, c0.laminator_adjustments.speed_adjust.val);
    EXPECT_EQ(2, c0.cal_table);

    const _CardInfo& c1 = *(*media.media->cards)[1];
    EXPECT_EQ(1, c1.coercivity);
    EXPECT_EQ(0, c1.mag_stripe);
    EXPECT_EQ(1, c1.contact_encode);

    EXPECT_STREQ("Retransfer film", (*media.media->films)[0]->description);
    EXPECT_STREQ("RBN-YMCKO", (*media.media->ribbons)[0]->halvo_part_number);
    EXPECT_STREQ("Black", (*media.media->ribbons)[1]->description);
    EXPECT_STREQ("LAM-PATCH-1", (*media.media->laminates)[0]->halvo_part_number);
}

TEST(MediaParser, SecondParseAppends)
{
    Catalogue media;
    const std::string doc = ReadFixture("media.xml");
    ASSERT_TRUE(Parse(*media, doc));
    ASSERT_TRUE(Parse(*media, doc));
    ASSERT_EQ(6u, media.media->cards->size());
    EXPECT_EQ(2u, media.media->films->size());
    ASSERT_EQ(4u, media.media->ribbons->size());
    EXPECT_EQ(2u, media.media->laminates->size());
    // One document holds two ribbons, so indexes 2 and 3 are the first and second ribbon of the
    // second parse.
    EXPECT_STREQ("RBN-YMCKO", (*media.media->ribbons)[2]->halvo_part_number);
    EXPECT_STREQ("Black", (*media.media->ribbons)[3]->description);
    // By the same count, index 5 is the third card of the second parse: 3 cards from the first,
    // then offset 2.
    EXPECT_EQ(2, (*media.media->cards)[5]->type);
}

// The four numbers are the expected list sizes after parsing doc into an empty catalogue.
struct GroupCase {
    const char* name;
    const char* doc;
    size_t cards, films, ribbons, laminates;
};

// GoogleTest finds this by argument lookup and prints the case name in reports, instead of the raw
// bytes of the struct.
void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class MediaGroups : public ::testing::TestWithParam<GroupCase> {};

// Checks all four lists for each document, so an entry that lands in the wrong list fails twice:
// once where it is missing and once where it turned up.
TEST_P(MediaGroups, AppendToTheirOwnList)
{
    const GroupCase& c = GetParam();
    Catalogue media;
    EXPECT_TRUE(Parse(*media, c.doc));
    EXPECT_EQ(c.cards, media.media->cards->size());
    EXPECT_EQ(c.films, media.media->films->size());
    EXPECT_EQ(c.ribbons, media.media->ribbons->size());
    EXPECT_EQ(c.laminates, media.media->laminates->size());
}

// An entry counts only if its name fits its group, and a group only directly under media. Two
// cards groups fill the same list, giving 2. The last argument makes the case name part of the
// test name, so names must be unique and contain only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Docs, MediaGroups,
    ::testing::Values(
        GroupCase{"TwoRibbons", "<media><ribbons><ribbon/><ribbon/></ribbons></media>", 0, 0, 2, 0},
        GroupCase{"OneLaminate", "<media><laminates><laminate/></laminates></media>", 0, 0, 0, 1},
        GroupCase{"TwoCardGroups",
                  "<media><cards><card/></cards><films><film/></films><cards><card/></cards></media>",
                  2, 1, 0, 0},
        GroupCase{"WrongEntryNames",
                  "<media><ribbons><laminate/></ribbons><cards><film/></cards></media>", 0, 0, 0, 0},
        GroupCase{"NestedGroupsAreNotWalked", "<media><other><cards><card/></cards></other></media>",
                  0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<GroupCase>& i) { return std::string(i.param.name); });

TEST(MediaParser, CardWithoutChildrenIsZeroFilled)
{
    Catalogue media;
    EXPECT_TRUE(Parse(*media, "<media><cards><card/></cards></media>"));
    ASSERT_EQ(1u, media.media->cards->size());
    const _CardInfo zero = {};
    // Comparing the whole struct covers fields that are not named here, including ones added
    // later.
    EXPECT_EQ(0, std::memcmp(&zero, (*media.media->cards)[0], sizeof zero));
}

TEST(MediaParser, WithoutMediaRootTheCatalogueIsUntouched)
{
    Catalogue media;
    // The last document differs from a valid one only in the capital M: the root name is matched
    // with case.
    for (const char* doc : {"<cards><card/></cards>", "", "<Media><cards><card/></cards></Media>"}) {
        SKDMediaParser parser;
        EXPECT_FALSE(parser.GetMedia(*doc, 0, *media)) << doc;
    }
    EXPECT_TRUE(media.media->cards->empty());
}

// BuildSKMedia is left out on purpose. The parser does not create missing lists; it returns false
// and leaves the pointers null.
TEST(MediaParser, CatalogueWithoutListsIsRefused)
{
    std::unique_ptr<_SKMediaInfo> media(GetSKMedia());
    const std::string doc = "<media><cards><card/></cards></media>";
    SKDMediaParser parser;
    EXPECT_FALSE(parser.GetMedia(doc[0], 0, *media));
    EXPECT_EQ(nullptr, media->cards);
}

TEST(MediaParser, LongTextsAreCutToTheirFields)
{
    Catalogue media;
    const std::string doc = "<media><films><film><halvo_part_number>" + std::string(20, 'P') +
                            "</halvo_part_number><description>" + std::string(70, 'D') +
                            "</description></film></films></media>";
    ASSERT_TRUE(Parse(*media, doc));
    // 15 of the 20 characters remain, because the field is 16 bytes wide and the last one is the
    // terminator. The description likewise keeps 63 of 70.
    EXPECT_EQ(std::string(15, 'P'), (*media.media->films)[0]->halvo_part_number);
    EXPECT_EQ(std::string(63, 'D'), (*media.media->films)[0]->description);
}

// Two switches occur twice in the document, and the later element decides. mag_stripe goes from
// yes to si and ends at 0, contact_encode from enabled to empty and ends at 0. non_contact_encode
// is set between them and stays 1, so clearing a neighbour does not touch it.
TEST(MediaParser, SwitchesSetAndClearOnlyTheirBit)
{
    Catalogue media;
    ASSERT_TRUE(Parse(*media,
                      "<media><cards><card><information>"
                      "<mag_stripe>yes</mag_stripe><contact_encode>enabled</contact_encode>"
                      "<non_contact_encode>yes</non_contact_encode><mag_stripe>si</mag_stripe>"
                      "<contact_encode/><coercivity>medium</coercivity>"
                      "</information></card></cards></media>"));
    const _CardInfo& c = *(*media.media->cards)[0];
    EXPECT_EQ(0, c.mag_stripe);          // a word other than yes/enabled clears it
    EXPECT_EQ(0, c.contact_encode);      // a missing text clears it
    EXPECT_EQ(1, c.non_contact_encode);
    // The word medium is not one the parser maps to a strength, so the field keeps 0.
    EXPECT_EQ(0, c.coercivity);
}

// ---- composing ------------------------------------------------------------

TEST(MediaComposer, CardTypesZeroAndOneByDefault)
{
    Catalogue media;
    ASSERT_TRUE(Parse(*media, ReadFixture("media.xml")));
    bool ok = false;
    // Selector 0 without direct printing. The whole text is compared, so element order and
    // indentation count as well.
    EXPECT_EQ(ReadFixture("media_composed.xml"), Compose(*media, 0, false, &ok));
    EXPECT_TRUE(ok);
}

TEST(MediaComposer, DirectPrintingWithEveryCard)
{
    Catalogue media;
    ASSERT_TRUE(Parse(*media, ReadFixture("media.xml")));
    // Selector 1 takes the cards of every type, and the last argument switches to the direct form.
    EXPECT_EQ(ReadFixture("media_composed_direct.xml"), Compose(*media, 1, true));
}

TEST(MediaComposer, SelectsCardsByType)
{
    Catalogue media;
    for (int type : {0, 1, 2, -1, 1}) {
        _CardInfo* card = new _CardInfo();
        card->type = type;
        // The list takes over the pointer; the entry is freed together with the catalogue.
        media.media->cards->push_back(card);
    }
    // Of the types 0, 1, 2, -1 and 1, selector 0 takes 0, 1 and 1, which makes 3. Selector 1 takes
    // all 5. Selector 2 gives the same 3 as selector 0.
    struct { char selector; int cards; } cases[] = {{0, 3}, {1, 5}, {2, 3}};
    for (const auto& c : cases) {
        const std::string doc = Compose(*media, c.selector, true);
        size_t n = 0;
        // The closing bracket in the search text keeps the enclosing cards element out of the
        // count.
        for (size_t at = doc.find("<card>"); at != std::string::npos; at = doc.find("<card>", at + 1))
            ++n;
        EXPECT_EQ(static_cast<size_t>(c.cards), n) << int(c.selector);
        if (c.selector != 1) {
            EXPECT_EQ(std::string::npos, doc.find("<type>-1</type>"));
            EXPECT_EQ(std::string::npos, doc.find("<type>2</type>"));
        }
    }
}

// Sets the middle one of the three switches, so a mix-up with either neighbour would show as a
// wrong yes or no. The searched text spans three lines and therefore also fixes their order and
// indentation.
TEST(MediaComposer, FlagByteWithOnlyTheContactBit)
{
    Catalogue media;
    _CardInfo* card = new _CardInfo();
    card->contact_encode = 1;
    media.media->cards->push_back(card);
    const std::string doc = Compose(*media, 0, true);
    EXPECT_NE(std::string::npos, doc.find("<mag_stripe>no</mag_stripe>\n"
                                          "                <contact_encode>yes</contact_encode>\n"
                                          "                <non_contact_encode>no</non_contact_encode>"));
}

TEST(MediaComposer, UnterminatedTextFieldsStayInsideTheirWidth)
{
    Catalogue media;
    _CardInfo* card = new _CardInfo();
    // Fills all 16 bytes and leaves no terminator. The composer has to stop at the field width; 16
    // letters followed directly by the closing tag show that it did not read on into the next
    // field.
    std::memset(card->halvo_part_number, 'P', sizeof card->halvo_part_number);
    card->description[0] = 'D';
    media.media->cards->push_back(card);
    const std::string doc = Compose(*media, 0, true);
    EXPECT_NE(std::string::npos, doc.find("<halvo_part_number>" + std::string(16, 'P') + "</halvo_part_number>"));
    EXPECT_NE(std::string::npos, doc.find("<description>D</description>"));
}

TEST(MediaComposer, OutputBufferProblems)
{
    Catalogue media;
    ASSERT_TRUE(Parse(*media, ReadFixture("media.xml")));
    {
        SKDSetMedia composer;
        EXPECT_FALSE(composer.SetMedia(*media, nullptr, 100, 0, false));
    }
    {
        // Too small: false, nothing written past the capacity.
        std::vector<wchar_t> out(40, L'#');
        SKDSetMedia composer;
        // The vector has 40 cells but the call is told 32, so index 32 is the first cell past the
        // stated capacity and must still hold its '#'.
        EXPECT_FALSE(composer.SetMedia(*media, out.data(), 32, 0, false));
        EXPECT_EQ(L'#', out[32]);
    }
}

// Having no cards is no failure: the composer returns true and writes an empty cards element, even
// with the selector that takes every type.
TEST(MediaComposer, EmptyCatalogueGivesEmptyCards)
{
    Catalogue media;
    bool ok = false;
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<media>\n    <cards />\n</media>\n",
              Compose(*media, 1, false, &ok));
    EXPECT_TRUE(ok);
}

} // namespace
