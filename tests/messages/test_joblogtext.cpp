/*
 * Checks that the text logged for a job hides magnetic stripe contents while the job itself stays
 * as it was. The tests parse one sample job, turn it into log text with SKDJobLogText and search
 * that text, or compare the document's printed form before and after.
 */
#include <gtest/gtest.h>

#include <string>

#include "SKDJobLogText.h"
#include "SKDMessage.h"

namespace {

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Holds magdata at two depths, inside a side and directly under the root, plus a track under note
// that must survive.
const char* const kJob =
    "<skd_job>"
    "<card source=\"1\">"
    "<side name=\"back\"><print type=\"monok\"><graphic width=\"1006\">3</graphic></print>"
    "<magdata format=\"iso\"><track number=\"1\">%B1234^SECRET?</track>"
    "<track number=\"2\"></track><track number=\"3\">;5678?</track></magdata></side>"
    "</card>"
    "<magdata><track number=\"1\">0xA1B2</track></magdata>"
    "<note><track>kept</track></note>"
    "</skd_job>";

TEST(JobLogText, BlanksTrackTextsAtAnyDepthAndKeepsTheRest)
{
    TiXmlDocument doc;
    doc.Parse(kJob);
    const std::string logged = SKDJobLogText(doc);

    for (const char* secret : { "SECRET", "%B1234", ";5678?", "0xA1B2" })
        EXPECT_FALSE(Has(logged, secret)) << secret << " in " << logged;
    // Both filled tracks become the same three stars, so the log does not show their length.
    EXPECT_TRUE(Has(logged, "<track number=\"1\">***</track>"));
    EXPECT_TRUE(Has(logged, "<track number=\"3\">***</track>"));
    EXPECT_TRUE(Has(logged, "<track number=\"2\" />")) << "an empty track stays empty";
    // Only tracks of magnetic data are stripe data.
    EXPECT_TRUE(Has(logged, "<track>kept</track>"));
    EXPECT_TRUE(Has(logged, "<graphic width=\"1006\">3</graphic>"));
}

TEST(JobLogText, LeavesTheDocumentItselfAlone)
{
    TiXmlDocument doc;
    doc.Parse(kJob);
    const std::string before = Serak::PrintDocument(doc);
    SKDJobLogText(doc);
    EXPECT_EQ(Serak::PrintDocument(doc), before);
    // Guards against an empty comparison: the parsed job really held the text to be hidden.
    EXPECT_TRUE(Has(before, "SECRET"));
}

TEST(JobLogText, EmptyDocumentGivesEmptyText)
{
    TiXmlDocument doc;
    EXPECT_EQ(SKDJobLogText(doc), "");
}

} // namespace
