#ifndef DV_TEST_CARDPAGESWINDOW_H
#define DV_TEST_CARDPAGESWINDOW_H

// The properties window's form with the Card Setup and Encoding pages on it,
// and a small stand-in for the window's slots those pages rely on: the sides
// choices rebuild the rotation entries and the combination list, both sides
// turns "Print & Encode on same side" off and selects the default
// combination, and the disable switch reaches the Encoding page.

#include <QComboBox>
#include <QMainWindow>
#include <QObject>
#include <QStringList>

#include <cstring>
#include <memory>

#include "CardSetup.h"
#include "CardSetupTab.h"
#include "DvCups.h"
#include "EncodingTab.h"
#include "SKConfiguration.h"
#include "ui_DvPrinterProperties.h"

namespace dvtest {

class CardPagesWindow {
public:
    explicit CardPagesWindow(DvCups& cups = DvCups::System(), const char* queue = "Q1")
    {
        m_form.setupUi(&m_window);
        m_cardSetup.reset(new CardSetupTab(m_form, QString::fromUtf8(queue), cups));
        m_encoding.reset(new EncodingTab(m_form));
        RebuildRotation();
        QObject::connect(m_form.cmboPrintOnBothSide, QOverload<int>::of(&QComboBox::currentIndexChanged),
                         &m_window, [this](int) { DualSideSettingsChanged(); });
        QObject::connect(m_form.cmboPrintnEncodeSameSide, QOverload<int>::of(&QComboBox::currentIndexChanged),
                         &m_window, [this](int) {
                             RebuildRotation();
                             CardSetupTab::ChangeRibbonCombination();
                         });
        QObject::connect(m_form.chkBoxDisableMagEncoding, &QCheckBox::stateChanged, &m_window,
                         [this](int state) { m_encoding->DisabledMagEncoding(state); });
    }

    // As the window's configuration step does with the printer's ribbon.
    void InstallRibbon(const char* description)
    {
        auto config = std::make_unique<Serak::_SKConfiguration>();
        std::strncpy(config->ribbon.description, description, sizeof config->ribbon.description - 1);
        CardSetupTab::FillRibbonInfo(*config);
    }

    QStringList RotationEntries() const
    {
        QStringList entries;
        for (int i = 0; i < m_form.cmboRotateImage->count(); ++i)
            entries << m_form.cmboRotateImage->itemText(i);
        return entries;
    }

    Ui::DvPrinterProperties& Form() { return m_form; }
    CardSetupTab& CardSetup() { return *m_cardSetup; }
    EncodingTab& Encoding() { return *m_encoding; }

private:
    void RebuildRotation()
    {
        QComboBox* rotate = m_form.cmboRotateImage;
        rotate->clear();
        if (m_form.cmboPrintOnBothSide->currentIndex() == 1)
            rotate->addItems({"None", "Front", "Back", "Both"});
        else if (m_form.cmboPrintnEncodeSameSide->currentIndex() != 0)
            rotate->addItems({"None", "Back"});
        else
            rotate->addItems({"None", "Front"});
    }

    void DualSideSettingsChanged()
    {
        RebuildRotation();
        CardSetupTab::ChangeRibbonCombination();
        const bool both = m_form.cmboPrintOnBothSide->currentIndex() == 1;
        if (both)
            m_form.cmboPrintnEncodeSameSide->setCurrentIndex(0);
        m_form.cmboPrintnEncodeSameSide->setEnabled(!both);
        if (both)
            m_form.cmboRibbonCombination->setCurrentIndex(CardSetupTab::GetDefaultRibbonCombination());
    }

    QMainWindow m_window;
    Ui::DvPrinterProperties m_form;
    std::unique_ptr<CardSetupTab> m_cardSetup;
    std::unique_ptr<EncodingTab> m_encoding;
};

// A zero-filled record, as the settings reader starts one.
inline std::unique_ptr<__CardSetup> EmptyCardSetup()
{
    auto record = std::make_unique<__CardSetup>();
    std::memset(record.get(), 0, sizeof *record);
    return record;
}

} // namespace dvtest

#endif
