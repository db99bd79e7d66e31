// The real properties window opened on a printer stand-in of a chosen kind
// (ribbon, one or two sides, encoder or none) and on the shipped RK710 PPD,
// edited per case, for the tests of the window's ribbon, panel, card-setup
// and encoding rules.
#ifndef DV_TEST_RULESWINDOWTEST_H
#define DV_TEST_RULESWINDOWTEST_H

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PropertiesWindowTest.h"

namespace dvtest {

struct PrinterKind {
    std::string ribbon = "YMCKO"; // the configuration's ribbon description
    bool twoSides = true;
    bool encoder = true;
};

// PPD line -> replacement.
using PPDEdits = std::vector<std::pair<std::string, std::string>>;

class RulesWindow : public WindowTest {
protected:
    void TearDown() override
    {
        WindowTest::TearDown();
        m_links.reset();
    }

    // Closes a window still open, then opens one on that printer and the
    // shipped RK710 PPD with the edits made.
    PropertiesView* OpenOn(const PrinterKind& printer, const PPDEdits& edits = {})
    {
        delete m_window.data();
        m_links.reset();
        const std::string n = std::to_string(++m_files);

        std::string config = ReadFile(std::string(DV_FIXTURES) + "/messages/config/full_answer.xml");
        Replace(config, "<description>YMCKO</description>", "<description>" + printer.ribbon + "</description>");
        std::string caps = ReadFile(std::string(DV_FIXTURES) + "/messages/caps/answer_full.xml");
        if (!printer.twoSides)
            Replace(caps, "<print_type>2_side</print_type>", "<print_type>1_side</print_type>");
        if (!printer.encoder)
            Replace(caps, "<mag_encoder>jis</mag_encoder>", "<mag_encoder>none</mag_encoder>");
        std::ofstream(m_dir.File("config" + n + ".xml"), std::ios::binary) << config;
        std::ofstream(m_dir.File("caps" + n + ".xml"), std::ios::binary) << caps;

        std::string ppd = ReadFile(ModelPPD("RK710"));
        for (const auto& e : edits)
            Replace(ppd, e.first, e.second);
        m_cups.ppdSource = m_dir.File("queue" + n + ".ppd");
        std::ofstream(m_cups.ppdSource, std::ios::binary) << ppd;

        auto rule = [](int command, const std::string& file) {
            return "{\"command\":" + std::to_string(command) + ",\"payload_file\":\"" + file + "\"}";
        };
        m_links.reset(new PrinterLinks(FullPrinterScript({rule(SKC_GET_CONFIGURATION, m_dir.File("config" + n + ".xml")),
                                                          rule(SKC_GET_CAPABILITIES, m_dir.File("caps" + n + ".xml"))})));
        EXPECT_TRUE(m_links->Started());
        PropertiesView* w = Open("RK710-B");
        EXPECT_FALSE(w->m_bOffline);
        return w;
    }

    static void Replace(std::string& text, const std::string& from, const std::string& to)
    {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }

    TempDir m_dir{"dvrules."};
    std::unique_ptr<PrinterLinks> m_links;
    int m_files = 0;
};

} // namespace dvtest

#endif
