// Saving the properties window's settings: the PPD's choice and keyword
// lines, the root copy, the printer-side settings and the reload.
#include "DvPrinterProperties.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "CardSetupTab.h"
#include "DvCommon.h"
#include "DvCups.h"
#include "DvPPDHelper.h"
#include "DvPPDLineEditor.h"
#include "DvPaths.h"
#include "DvWrite.h"
#include "DvRootCopy.h"
#include "EncodingTab.h"
#include "KoptimizationTab.h"
#include "PrinterContext.h"
#include "SKCProtocol.h"
#include "YMCoptimizationTab.h"
#include "ui_DvPrinterProperties.h"

namespace {

const char* const kSavedText = "\nChanges have been applied successfully.";
// A save that went through in part: the PPD copy is in place.
const char* const kPartlySavedText = "\nThe changes have been applied, except:";
const char* const kNotStoredText = "\n- not stored, as the PPD file has no line for them: ";
const char* const kNotSentText = "\n- not sent to the printer: ";

// Why a save stopped before the printer step; the PPD is then as it was.
const char* const kPPDNotReadText =
    "\nThe settings were not saved: the printer's PPD file could not be read from the print system.";
const char* const kTempFileText = "\nThe settings were not saved: the temporary file could not be written.";
const char* const kServiceText =
    "\nThe settings were not saved: the root copy service could not be reached or did not answer.";
const char* const kNotCopiedText =
    "\nThe settings were not saved: the root copy service did not replace the printer's PPD file.";
// Followed by the service's own reason when it gave one.
const char* const kServiceReasonText = " It said: ";

// ---- record fields named by path -------------------------------------------------

template <auto First, auto... Rest, class T>
const auto& FieldOf(const T& object)
{
    if constexpr (sizeof...(Rest) == 0)
        return object.*First;
    else
        return FieldOf<Rest...>(object.*First);
}

template <auto... Path>
int Number(const __CardSetup& setup)
{
    return FieldOf<Path...>(setup);
}

// A text field's bytes up to its NUL, never past the field.
template <auto... Path>
QByteArray Text(const __CardSetup& setup)
{
    const auto& field = FieldOf<Path...>(setup);
    return QByteArray(field, static_cast<int>(strnlen(field, sizeof field)));
}

// One keyword line of a record field: a number line (replaced when the value
// changed) or a text line (always replaced). fallback: the number written
// when the installed ribbon lacks the panel (a text then goes empty).
struct KeywordRow {
    const char* key;
    int (*number)(const __CardSetup&);
    QByteArray (*text)(const __CardSetup&);
    int fallback;
};

using C = __CardSetup;

const KeywordRow kFrontKRows[] = {
    {"FrontMonochromeConversion", Number<&C::FrontImageSettings, &__ImageSettings::MonochromeConversion>, nullptr, 0},
    {"FrontThresholdK", Number<&C::FrontImageSettings, &__ImageSettings::ThresholdK>, nullptr, 0},
    {"FrontBrightnessK", Number<&C::FrontImageSettings, &__ImageSettings::BrightnessK>, nullptr, 0},
    {"FrontContrastK", Number<&C::FrontImageSettings, &__ImageSettings::ContrastK>, nullptr, 0},
    {"FrontPreheatK", Number<&C::FrontImageSettings, &__ImageSettings::PreheatK>, nullptr, 0},
    {"FrontIntensityK", Number<&C::FrontImageSettings, &__ImageSettings::IntensityK>, nullptr, 0},
    {"FrontOptK", Number<&C::FrontImageSettings, &__ImageSettings::OptK>, nullptr, 0},
};

const KeywordRow kBackKRows[] = {
    {"BackMonochromeConversion", Number<&C::BackImageSettings, &__ImageSettings::MonochromeConversion>, nullptr, 0},
    {"BackThresholdK", Number<&C::BackImageSettings, &__ImageSettings::ThresholdK>, nullptr, 0},
    {"BackBrightnessK", Number<&C::BackImageSettings, &__ImageSettings::BrightnessK>, nullptr, 0},
    {"BackContrastK", Number<&C::BackImageSettings, &__ImageSettings::ContrastK>, nullptr, 0},
    {"BackPreheatK", Number<&C::BackImageSettings, &__ImageSettings::PreheatK>, nullptr, 0},
    {"BackIntensityK", Number<&C::BackImageSettings, &__ImageSettings::IntensityK>, nullptr, 0},
    {"BackOptK", Number<&C::BackImageSettings, &__ImageSettings::OptK>, nullptr, 0},
};

const KeywordRow kKExtractionRows[] = {
    {"FrontKType", Number<&C::FrontKType>, nullptr, 0},
    {"BackKType", Number<&C::BackKType>, nullptr, 0},
};

const KeywordRow kOverlayRows[] = {
    {"FrontOvType", Number<&C::FrontOverlay, &__Overlay::ovType>, nullptr, 0},
    {"FrontOvBMP", nullptr, Text<&C::FrontOverlay, &__Overlay::ovBmpFileName>, 0},
    {"FrontOvRotate", Number<&C::FrontOverlay, &__Overlay::ovRotate>, nullptr, 0},
    {"FrontOvInvert", Number<&C::FrontOverlay, &__Overlay::ovInvert>, nullptr, 0},
    {"FrontOvIntensity", Number<&C::FrontOverlay, &__Overlay::ovIntensity>, nullptr, 0},
    {"BackOvType", Number<&C::BackOverlay, &__Overlay::ovType>, nullptr, 0},
    {"BackOvBMP", nullptr, Text<&C::BackOverlay, &__Overlay::ovBmpFileName>, 0},
    {"BackOvRotate", Number<&C::BackOverlay, &__Overlay::ovRotate>, nullptr, 0},
    {"BackOvInvert", Number<&C::BackOverlay, &__Overlay::ovInvert>, nullptr, 0},
    {"BackOvIntensity", Number<&C::BackOverlay, &__Overlay::ovIntensity>, nullptr, 0},
};

// The first laminate record of each side; the second is never written.
const KeywordRow kLaminateRows[] = {
    {"FrontLType", Number<&C::FrontLaminate1, &_LAMINATE_::lType>, nullptr, 1},
    {"FrontLBMP", nullptr, Text<&C::FrontLaminate1, &_LAMINATE_::lBmpFileName>, 0},
    {"FrontLRotate", Number<&C::FrontLaminate1, &_LAMINATE_::lRotate>, nullptr, 0},
    {"FrontLInvert", Number<&C::FrontLaminate1, &_LAMINATE_::lInvert>, nullptr, 0},
    {"FrontLIntensity", Number<&C::FrontLaminate1, &_LAMINATE_::lIntensity>, nullptr, 100},
    {"BackLType", Number<&C::BackLaminate1, &_LAMINATE_::lType>, nullptr, 1},
    {"BackLBMP", nullptr, Text<&C::BackLaminate1, &_LAMINATE_::lBmpFileName>, 0},
    {"BackLRotate", Number<&C::BackLaminate1, &_LAMINATE_::lRotate>, nullptr, 0},
    {"BackLInvert", Number<&C::BackLaminate1, &_LAMINATE_::lInvert>, nullptr, 0},
    {"BackLIntensity", Number<&C::BackLaminate1, &_LAMINATE_::lIntensity>, nullptr, 100},
};

const KeywordRow kSilverRows[] = {
    {"FrontSrType", Number<&C::FrontSilver, &__SilverPanel::SrType>, nullptr, 5},
    {"FrontSrBMP", nullptr, Text<&C::FrontSilver, &__SilverPanel::SrBmpFileName>, 0},
    {"FrontSrIntensity", Number<&C::FrontSilver, &__SilverPanel::SrIntensity>, nullptr, 100},
    {"BackSrType", Number<&C::BackSilver, &__SilverPanel::SrType>, nullptr, 5},
    {"BackSrBMP", nullptr, Text<&C::BackSilver, &__SilverPanel::SrBmpFileName>, 0},
    {"BackSrIntensity", Number<&C::BackSilver, &__SilverPanel::SrIntensity>, nullptr, 100},
};

const KeywordRow kPearlRows[] = {
    {"FrontPType", Number<&C::FrontPearl, &__PearlPanel::PType>, nullptr, 5},
    {"FrontPBMP", nullptr, Text<&C::FrontPearl, &__PearlPanel::PBmpFileName>, 0},
    {"FrontPRotate", Number<&C::FrontPearl, &__PearlPanel::PRotate>, nullptr, 0},
    {"FrontPInvert", Number<&C::FrontPearl, &__PearlPanel::PInvert>, nullptr, 0},
    {"BackPType", Number<&C::BackPearl, &__PearlPanel::PType>, nullptr, 5},
    {"BackPBMP", nullptr, Text<&C::BackPearl, &__PearlPanel::PBmpFileName>, 0},
    {"BackPRotate", Number<&C::BackPearl, &__PearlPanel::PRotate>, nullptr, 0},
    {"BackPInvert", Number<&C::BackPearl, &__PearlPanel::PInvert>, nullptr, 0},
};

const KeywordRow kHalfPanelRows[] = {
    {"FrontHalfType", Number<&C::FrontHalfType>, nullptr, 0},
    {"FrontOffset", Number<&C::FrontOffset>, nullptr, 0},
    {"FrontColorThreshold", Number<&C::FrontColorThreshold>, nullptr, 0},
    {"BackHalfType", Number<&C::BackHalfType>, nullptr, 0},
    {"BackOffset", Number<&C::BackOffset>, nullptr, 0},
    {"BackColorThreshold", Number<&C::BackColorThreshold>, nullptr, 0},
};

// Tracks 1, 2 and 3, seven lines each.
const KeywordRow kTrackRows[] = {
    {"Track1Type", Number<&C::magInfo, &__MagInfo::Track1, &__MagTrack::TrackType>, nullptr, 0},
    {"Track1Density", Number<&C::magInfo, &__MagInfo::Track1, &__MagTrack::Density>, nullptr, 0},
    {"Track1ChrSize", Number<&C::magInfo, &__MagInfo::Track1, &__MagTrack::ChrSize>, nullptr, 0},
    {"Track1LRC", Number<&C::magInfo, &__MagInfo::Track1, &__MagTrack::LRC>, nullptr, 0},
    {"Track1Start", nullptr, Text<&C::magInfo, &__MagInfo::Track1, &__MagTrack::StartSentinel>, 0},
    {"Track1SentinelOffset", Number<&C::magInfo, &__MagInfo::Track1, &__MagTrack::SentinelOffset>, nullptr, 0},
    {"Track1End", nullptr, Text<&C::magInfo, &__MagInfo::Track1, &__MagTrack::EndSentinel>, 0},
    {"Track2Type", Number<&C::magInfo, &__MagInfo::Track2, &__MagTrack::TrackType>, nullptr, 0},
    {"Track2Density", Number<&C::magInfo, &__MagInfo::Track2, &__MagTrack::Density>, nullptr, 0},
    {"Track2ChrSize", Number<&C::magInfo, &__MagInfo::Track2, &__MagTrack::ChrSize>, nullptr, 0},
    {"Track2LRC", Number<&C::magInfo, &__MagInfo::Track2, &__MagTrack::LRC>, nullptr, 0},
    {"Track2Start", nullptr, Text<&C::magInfo, &__MagInfo::Track2, &__MagTrack::StartSentinel>, 0},
    {"Track2SentinelOffset", Number<&C::magInfo, &__MagInfo::Track2, &__MagTrack::SentinelOffset>, nullptr, 0},
    {"Track2End", nullptr, Text<&C::magInfo, &__MagInfo::Track2, &__MagTrack::EndSentinel>, 0},
    {"Track3Type", Number<&C::magInfo, &__MagInfo::Track3, &__MagTrack::TrackType>, nullptr, 0},
    {"Track3Density", Number<&C::magInfo, &__MagInfo::Track3, &__MagTrack::Density>, nullptr, 0},
    {"Track3ChrSize", Number<&C::magInfo, &__MagInfo::Track3, &__MagTrack::ChrSize>, nullptr, 0},
    {"Track3LRC", Number<&C::magInfo, &__MagInfo::Track3, &__MagTrack::LRC>, nullptr, 0},
    {"Track3Start", nullptr, Text<&C::magInfo, &__MagInfo::Track3, &__MagTrack::StartSentinel>, 0},
    {"Track3SentinelOffset", Number<&C::magInfo, &__MagInfo::Track3, &__MagTrack::SentinelOffset>, nullptr, 0},
    {"Track3End", nullptr, Text<&C::magInfo, &__MagInfo::Track3, &__MagTrack::EndSentinel>, 0},
};

// ---- the edits of one save -------------------------------------------------------

class PPDEdits {
public:
    explicit PPDEdits(QByteArray text) : m_editor(std::move(text)) {}

    // The line of the old choice by the line of the new one; an index
    // outside the list gives no line, and that line stays.
    void Choice(const QStringList& list, int oldIndex, int newIndex, const char* setting)
    {
        const QString oldLine = PPDLineAt(list, oldIndex);
        const QString newLine = PPDLineAt(list, newIndex);
        if (oldLine.isNull() || newLine.isNull()) {
            qDebug() << "No line for choice" << oldIndex << "or" << newIndex << "of" << list.value(0);
            return;
        }
        Lines(oldLine.toUtf8(), newLine.toUtf8(), setting);
    }

    // A number line, replaced only when the value changed. A flag line
    // (report false) is set only where it is still clear.
    void NumberChanged(const char* key, int oldValue, int newValue, bool report = true)
    {
        if (oldValue != newValue)
            Lines(PPDNumberLine(key, oldValue), PPDNumberLine(key, newValue), report ? key : nullptr);
    }

    // A text line, replaced on every save; a text the quoted form cannot
    // carry is not written.
    void TextAlways(const char* key, const QByteArray& oldText, const QByteArray& newText, bool report = true)
    {
        const QByteArray oldLine = PPDTextLine(key, oldText);
        const QByteArray newLine = PPDTextLine(key, newText);
        if (oldLine.isNull() || newLine.isNull()) {
            qDebug() << "Line" << key << "kept: a double quote or line break in" << oldText << "or" << newText;
            return;
        }
        Lines(oldLine, newLine, report ? key : nullptr);
    }

    // Rows of a record group: old values from the loaded record, new ones
    // from the working record, or the fallbacks when the ribbon lacks the panel.
    template <size_t N>
    void Rows(const KeywordRow (&rows)[N], const __CardSetup& loaded, const __CardSetup& working,
              bool panelPresent = true)
    {
        for (const KeywordRow& row : rows) {
            if (row.number != nullptr)
                NumberChanged(row.key, row.number(loaded), panelPresent ? row.number(working) : row.fallback);
            else
                TextAlways(row.key, row.text(loaded), panelPresent ? row.text(working) : QByteArray());
        }
    }

    // An edit whose old line the PPD lacks is named under setting (none:
    // the line is not always there by design).
    void Lines(const QByteArray& oldLine, const QByteArray& newLine, const char* setting)
    {
        if (oldLine != newLine && m_editor.Replace(oldLine, newLine) == 0 && setting != nullptr &&
            !m_missing.contains(QLatin1String(setting)))
            m_missing << QLatin1String(setting);
    }

    const QByteArray& Text() const { return m_editor.Text(); }
    // Settings that changed but could not be stored.
    const QStringList& Missing() const { return m_missing; }

private:
    DvPPDLineEditor m_editor;
    QStringList m_missing;
};

// The PPD handed by CUPS, read whole; false when there is none or it cannot
// be read.
bool ReadPPD(const QueuePPD& ppd, QByteArray& bytes)
{
    bytes.clear();
    if (ppd.Path().empty())
        return false;
    QFile file(QString::fromStdString(ppd.Path()));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    const bool ok = file.error() == QFileDevice::NoError;
    file.close();
    return ok;
}

// Writes bytes to a new file of ours "Dv-XXXXXX.ppd" in the scratch folder
// (created afresh, owner-only, never through a link). Its path, or empty
// when any step failed (nothing is left behind then).
std::string WriteTemporaryPPD(const QByteArray& bytes)
{
    std::string path = DvPaths::Join(DvPaths::TmpDir(), "Dv-XXXXXX.ppd");
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    const int fd = mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        qDebug("Temporary PPD in %s: %s", DvPaths::TmpDir().c_str(), strerror(errno));
        return std::string();
    }
    path = name.data();
    bool ok = fchmod(fd, 0600) == 0 && DvWriteAll(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        qDebug("Temporary PPD %s not written: %s", path.c_str(), strerror(errno));
        unlink(path.c_str());
        return std::string();
    }
    return path;
}

// At most three bytes of a sentinel's UTF-8 form, whole characters only, and
// the NUL.
void CopySentinel(char (&field)[CARDSETUP_SENTINEL_LEN], const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    int length = 0;
    while (length < bytes.size()) {
        const unsigned char lead = static_cast<unsigned char>(bytes.at(length));
        const int width = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (length + width > CARDSETUP_SENTINEL_LEN - 1)
            break;
        length += width;
    }
    std::memset(field, 0, sizeof field);
    std::memcpy(field, bytes.constData(), static_cast<size_t>(length));
}

} // namespace

// ---- the save ---------------------------------------------------------------------

bool DvPrinterProperties::SaveSettings(bool showMessage)
{
    SetBusy(BusySave);
    QCoreApplication::processEvents();

    if (!ValidateCustomEncoding()) {
        ClearBusy(BusySave);
        return false;
    }

    // Ribbon values.
    const __CardSetup& loaded = m_cardSetup;
    const QString oldCombinationKeyword = PPDLineAt(PPDRibbonCombinations, loaded.RibbonInfo.RibbonCombination);
    const QString newCombinationValue =
        ui->cmboRibbonCombination->currentIndex() >= 0 ? ui->cmboRibbonCombination->currentData(Qt::UserRole).toString()
                                                      : QString();
    qDebug() << ui->cmboRibbonCombination->currentText() << newCombinationValue;
    qDebug() << "RibbonName" << loaded.RibbonInfo.RibbonName;
    const QString storedRibbonType = PPDLineAt(PPDRibbonType, loaded.RibbonInfo.RibbonName);
    const int oldRibbonType = DvPPDHelper::ExtractRibbonNoFromRibbonString(storedRibbonType);
    const QString printerRibbonType = RibbonTypeToPpdRibbonType(CardSetupTab::m_RibbonNameFromPrinter.toUpper());
    const int printerRibbonTypeNo =
        printerRibbonType.isEmpty() ? 0 : DvPPDHelper::ExtractRibbonNoFromRibbonString(printerRibbonType);
    const int newCombination = DvPPDHelper::ExtractRibbonNoFromRibbonString(newCombinationValue);

    // The PPD as the scheduler holds it; without it there is nothing to edit
    // (an empty file would replace the queue's).
    QByteArray original;
    {
        QueuePPD ppd = m_cups.FetchPPD(strPrinterName);
        if (!ReadPPD(ppd, original) || original.isEmpty() || m_strPPDFileName.isEmpty())
            return SaveFailed(kPPDNotReadText);
    }
    PPDEdits edits(original);
    const QStringList* lists = m_PPDChoiceLines.data();

    // Ribbon type: a stored type outside the table gives no line to move,
    // and without the printer's ribbon name there is nothing to move to.
    if (!storedRibbonType.isNull() && !CardSetupTab::m_RibbonNameFromPrinter.isEmpty() &&
        oldRibbonType != printerRibbonTypeNo) {
        qDebug() << "Replace " << PPDLineAt(lists[PPD_RibbonName], oldRibbonType);
        qDebug() << "With " << PPDLineAt(lists[PPD_RibbonName], printerRibbonTypeNo);
        edits.Choice(lists[PPD_RibbonName], oldRibbonType, printerRibbonTypeNo, "RibbonName");
        edits.NumberChanged("RibbonChanged", 0, 1, false);
    }
    edits.NumberChanged("SettingsChanged", 0, 1, false);

    // Card setup choices.
    if (oldCombinationKeyword != newCombinationValue)
        edits.Choice(lists[PPD_RibbonCombination], loaded.RibbonInfo.RibbonCombination, newCombination, "RibbonCombination");
    if (loaded.DualSidePrinting != ui->cmboPrintOnBothSide->currentIndex())
        edits.Choice(lists[PPD_DualSidePrinting], loaded.DualSidePrinting, ui->cmboPrintOnBothSide->currentIndex(), "DualSidePrinting");
    const int rotation = ui->cmboRotateImage->currentIndex();
    if (ui->cmboPrintOnBothSide->currentIndex() == 0 && ui->cmboPrintnEncodeSameSide->currentIndex() == 1) {
        // One side printed where the card is encoded: None or Back only.
        const QString oldLine = PPDLineAt(lists[PPD_Rotation], loaded.Rotation);
        if (!oldLine.isNull())
            edits.Lines(oldLine.toUtf8(),
                        rotation != 0 ? QByteArray("*DefaultRotation: 2Back") : lists[PPD_Rotation].value(0).toUtf8(),
                        "Rotation");
    } else if (loaded.Rotation != rotation) {
        edits.Choice(lists[PPD_Rotation], loaded.Rotation, rotation, "Rotation");
    }
    const int cardSource = GetCardSource();
    qDebug() << "Current Index " << cardSource << " Old Index " << loaded.CardSource;
    qDebug() << PPDLineAt(lists[PPD_CardSource], loaded.CardSource) << PPDLineAt(lists[PPD_CardSource], cardSource);
    edits.Choice(lists[PPD_CardSource], loaded.CardSource, cardSource, "CardSource");
    int destination = ui->cmboCardDestination->currentIndex();
    if (IsSingleSidePrinter()) // "Output hopper", "Leave in printer"
        destination = destination == 0 ? 0 : destination == 1 ? 2 : -1;
    if (loaded.CardDestination != destination)
        edits.Choice(lists[PPD_CardDestination], loaded.CardDestination, destination, "CardDestination");

    edits.NumberChanged("PrintAndEncodeOnSameSide", loaded.PrintAndEncodeOnSameSide2,
                        ui->cmboPrintnEncodeSameSide->currentIndex());

    // Encoding choices, image size, orientation.
    edits.Choice(lists[PPD_DisableMagEncoding], loaded.DisableMagneticEncoding,
                 ui->chkBoxDisableMagEncoding->isChecked() ? 1 : 0, "DisableMagEncoding");
    const int magType = ui->cmboMagType->currentIndex();
    const int encodingType = magType >= 0 ? magType + 1 : -1; // nothing chosen: no line
    qDebug() << "MagEncodingType " << magType;
    qDebug() << PPDLineAt(lists[PPD_EncodingType], loaded.magInfo.MagEncodingType)
             << PPDLineAt(lists[PPD_EncodingType], encodingType) << loaded.magInfo.MagEncodingType << encodingType;
    edits.Choice(lists[PPD_EncodingType], loaded.magInfo.MagEncodingType, encodingType, "EncodingType");
    edits.Choice(lists[PPD_EncodingOnly], loaded.magInfo.EncodeOnly, ui->chkEncodeOnly->isChecked() ? 1 : 0, "EncodingOnly");
    const int coercivity = ui->cmboMagCoercivity->currentIndex();
    if (coercivity == 0 || coercivity == 1)
        edits.Choice(lists[PPD_Coercivity], loaded.magInfo.Coercivity, coercivity + 1, "Coercivity");
    if (loaded.ImageSize != ui->cmboImageSize->currentIndex())
        edits.Choice(lists[PPD_ImageSize], loaded.ImageSize, ui->cmboImageSize->currentIndex(), "ImageSize");
    if (loaded.Orientation != ui->cmboOrientation->currentIndex())
        edits.Choice(lists[PPD_Orientation], loaded.Orientation, ui->cmboOrientation->currentIndex(), "Orientation");

    // Encoding switches.
    edits.NumberChanged("MagEncoderVerification", loaded.magInfo.MagEncoderVerification,
                        ui->chkMagEncoderVerification->isChecked() ? 1 : 0);
    edits.NumberChanged("MagHex", loaded.magInfo.MagHex, ui->chkUseHexEncodeTrack->isChecked() ? 1 : 0);

    // Colour panel: one set of keys, read into both sides alike.
    const __ImageSettings& colour = loaded.FrontImageSettings;
    const int sharp = ui->rdoFilterNone->isChecked()     ? 0
                      : ui->rdoFilterLow->isChecked()    ? 1
                      : ui->rdoFilterNormal->isChecked() ? 2
                      : ui->rdoFilterHigh->isChecked()   ? 3
                                                         : 0;
    edits.NumberChanged("SharpFilter", colour.SharpFilter, sharp);
    edits.NumberChanged("Brightness", colour.Brightness, ui->sliderBrightnessYMC->value());
    edits.NumberChanged("Contrast", colour.Contrast, ui->sliderContrastYMC->value());
    edits.NumberChanged("PreHeat", colour.PreHeat, ui->sliderPreheatYMC->value());
    edits.NumberChanged("IntensityYellow", colour.IntensityYellow, ui->sliderYellow->value());
    edits.NumberChanged("IntensityMagenta", colour.IntensityMagenta, ui->sliderMagenta->value());
    edits.NumberChanged("IntensityCyan", colour.IntensityCyan, ui->sliderCyan->value());
    edits.NumberChanged("IntensityKDye", colour.IntensityKDye, ui->sliderKDye->value());
    edits.NumberChanged("YMCRatio", colour.YMCRatio, ui->chkYMCRatio->isChecked() ? 1 : 0);

    // K panel: the black/mono page shows one side at a time; each side's
    // lines are built while it shows that side.
    const int kSide = ui->cmboKPanelFrontorBack->currentIndex();
    m_pKoptimizationTab->SaveKOptimizationValue(m_workingCardSetup);
    m_pKoptimizationTab->m_bBackSide = false;
    m_pKoptimizationTab->LoadSettings(m_workingCardSetup);
    edits.Rows(kFrontKRows, loaded, m_workingCardSetup);
    m_pKoptimizationTab->SaveKOptimizationValue(m_workingCardSetup);
    m_pKoptimizationTab->m_bBackSide = true;
    m_pKoptimizationTab->LoadSettings(m_workingCardSetup);
    edits.Rows(kBackKRows, loaded, m_workingCardSetup);
    m_pKoptimizationTab->SaveKOptimizationValue(m_workingCardSetup);
    if (kSide == 0 || kSide == 1) {
        m_pKoptimizationTab->m_bBackSide = kSide == 1;
        m_pKoptimizationTab->LoadSettings(m_workingCardSetup);
    }

    edits.Rows(kKExtractionRows, loaded, m_workingCardSetup);
    edits.Rows(kOverlayRows, loaded, m_workingCardSetup);
    edits.Rows(kLaminateRows, loaded, m_workingCardSetup, IsLPanelRibbon());
    edits.Rows(kSilverRows, loaded, m_workingCardSetup, IsSilverPanelRibbon());
    edits.Rows(kPearlRows, loaded, m_workingCardSetup, IsPpanelRibbon());
    edits.Rows(kHalfPanelRows, loaded, m_workingCardSetup);

    // Printer identity: filled while the PPD holds "NA" or nothing there,
    // and only with what the printer gave (no serial, no address: kept).
    const QByteArray serial = ui->PrinterSernLabel->text().toUtf8();
    const QByteArray address = ui->IPAddressLabel->text().toUtf8();
    // The label holds an address only when an answer gave one; else it says
    // the printer did not answer.
    static const QRegularExpression kAddress(QStringLiteral("\\A\\d{1,3}(\\.\\d{1,3}){3}\\z"));
    const bool addressShown = kAddress.match(ui->IPAddressLabel->text()).hasMatch();
    for (const char* unset : {"NA", ""}) {
        qDebug() << "----------";
        qDebug() << ui->IPAddressLabel->text();
        qDebug() << "----------";
        if ((m_printerInfo.given & Serak::PRINTERID_GIVEN_SERIAL) != 0 && m_printerInfo.printer_serial != 0)
            edits.TextAlways("PrinterSerialNo", unset, serial, false);
        if (addressShown)
            edits.TextAlways("PrinterIPAddress", unset, address, false);
    }

    if (magType == 2 || magType == 3) {
        GetCustomMagEncodingSettings();
        edits.Rows(kTrackRows, loaded, m_workingCardSetup);
    }

    // The copy over the queue's PPD, from a file of our own.
    const std::string temporary = WriteTemporaryPPD(edits.Text());
    qDebug() << QString::fromStdString(temporary);
    qDebug() << "TempFile Name " << QString::fromStdString(temporary);
    qDebug() << "m_strPPDFileName Name " << m_strPPDFileName;
    if (temporary.empty())
        return SaveFailed(kTempFileText);
    std::string reply;
    const int copied = SavePPDFileAsRoot(temporary.c_str(), m_strPPDFileName.toUtf8().constData(), &reply);
    unlink(temporary.c_str());
    // Whatever the service answered, or when its answer did not come in
    // time (it may have copied all the same), only the PPD the scheduler now
    // hands out tells whether the save is in place.
    QueuePPD saved = m_cups.FetchPPD(strPrinterName);
    QByteArray readBack;
    if (!ReadPPD(saved, readBack) || readBack != edits.Text()) {
        if (copied != 1)
            return SaveFailed(kServiceText);
        // A refusal such as "queue is printing" tells the user what to wait for.
        const std::string reason = RootCopyRefusal(reply);
        if (reason.empty())
            return SaveFailed(kNotCopiedText);
        return SaveFailed((std::string(kNotCopiedText) + kServiceReasonText + reason + ".").c_str());
    }

    const QStringList unsent = SendPrinterSettings();
    ui->btnApply->setEnabled(false);
    if (!edits.Missing().isEmpty() || !unsent.isEmpty()) {
        // Not all of it went through: said whether or not success is shown.
        QString text = QString::fromUtf8(kPartlySavedText);
        if (!edits.Missing().isEmpty())
            text += QString::fromUtf8(kNotStoredText) + edits.Missing().join(QStringLiteral(", ")) + '.';
        if (!unsent.isEmpty())
            text += QString::fromUtf8(kNotSentText) + unsent.join(QStringLiteral(", ")) + '.';
        ShowMessageBox(text, QString::fromUtf8(kDvAppTitle), QMessageBox::Warning);
    } else if (showMessage) {
        ShowMessageBox(QString::fromUtf8(kSavedText), QString::fromUtf8(kDvAppTitle), QMessageBox::Information);
    }
    LoadPPDSettingsFrom(saved.Path());
    qDebug() << "Tabs" << ui->tabWidget->count();
    ClearBusy(BusySave);
    return true;
}

bool DvPrinterProperties::SaveFailed(const char* why)
{
    qDebug() << "Save stopped:" << why;
    ShowMessageBox(QString::fromUtf8(why), QString::fromUtf8(kDvAppTitle), QMessageBox::Warning);
    ui->btnApply->setEnabled(true);
    ClearBusy(BusySave);
    return false;
}

bool DvPrinterProperties::ValidateCustomEncoding()
{
    const int magType = ui->cmboMagType->currentIndex();
    // Only custom tracks need their sentinels; a double quote cannot go into
    // the PPD line of any track.
    if (magType != 2 && magType != 3)
        return true;
    struct Sentinel {
        QLineEdit* edit;
        int track;
        const char* text;
    };
    const Sentinel sentinels[] = {
        {ui->Track1StartSentinel, 1, "\nPlease enter valid Track1 start sentinel characters"},
        {ui->Track1EndSentinel, 1, "\nPlease enter valid Track1 end sentinel characters"},
        {ui->Track2StartSentinel, 2, "\nPlease enter valid Track2 start sentinel characters"},
        {ui->Track2EndSentinel, 2, "\nPlease enter valid Track2 end sentinel characters"},
        {ui->Track3StartSentinel, 3, "\nPlease enter valid Track3 start sentinel characters"},
        {ui->Track3EndSentinel, 3, "\nPlease enter valid Track3 end sentinel characters"},
    };
    for (const Sentinel& s : sentinels) {
        const QString text = s.edit->text();
        if ((magType == 3 && text.isEmpty()) || text.contains('"')) {
            ShowMessageBox(QString::fromUtf8(s.text), QString::fromUtf8(kDvAppTitle), QMessageBox::Information);
            ui->tabWidget->setCurrentIndex(2);
            ui->TracktabWidget->setCurrentIndex(s.track - 1);
            s.edit->setFocus();
            return false;
        }
    }
    return true;
}

void DvPrinterProperties::LoadPPDSettings()
{
    QueuePPD ppd = m_cups.FetchPPD(strPrinterName);
    if (ppd.Path().empty())
        qDebug() << "No PPD of" << m_strPrinterName << "from CUPS; its settings read as absent";
    LoadPPDSettingsFrom(ppd.Path());
}

void DvPrinterProperties::LoadPPDSettingsFrom(const std::string& ppdPath)
{
    DvPPDHelper helper(ppdPath);
    helper.GetCardSetupValues(m_cardSetup);
    m_pCardSetupTab->LoadSettings(m_cardSetup);
    m_pEncodingTab->LoadSettings(m_cardSetup);
    m_pYMCoptimizationTab->LoadSettings(m_cardSetup);
    if (IsSingleSidePrinter()) // "Output hopper" (0), "Leave in printer" (2)
        ui->cmboCardDestination->setCurrentIndex(m_cardSetup.CardDestination == 2 ? 1 : 0);
    m_workingCardSetup = m_cardSetup;
}

// ---- printer-side settings --------------------------------------------------------

int DvPrinterProperties::GetCardSource()
{
    const QString text = ui->cmboCardSource->currentText();
    const char* const words[] = {"Manual", "Input", "Already", "Auto"};
    for (int n = 0; n < 4; ++n)
        if (text.contains(QLatin1String(words[n])))
            return n;
    return 1;
}

QStringList DvPrinterProperties::SendPrinterSettings()
{
    const int source = GetCardSource();
    SetManualFeed(source == 0 || source == 3);
    const Serak::_eFeedMode mode = source == 0   ? Serak::FEED_MODE_MANUAL
                                   : source == 1 ? Serak::FEED_MODE_HOPPER
                                   : source == 3 ? Serak::FEED_MODE_AUTO
                                                 : Serak::FEED_MODE_ALREADY_IN_PRINTER;
    const bool feederDue = m_nCardSourceIndexAtOpen != ui->cmboCardSource->currentIndex();
    const bool intensitiesDue = m_nYIntensityValue != ui->sliderYellow->value() ||
                                m_nMIntensityValue != ui->sliderMagenta->value() ||
                                m_nCIntensityValue != ui->sliderCyan->value() ||
                                m_nKFrontIntensityValue != m_workingCardSetup.FrontImageSettings.IntensityK ||
                                m_nKBackIntensityValue != m_workingCardSetup.BackImageSettings.IntensityK ||
                                m_nXIntensityValue != m_workingCardSetup.FrontSilver.SrIntensity ||
                                m_nXIntensityValue != m_workingCardSetup.BackSilver.SrIntensity;
    QStringList unsent;

    delete m_pSKCProtocol;
    m_pSKCProtocol = new SKCProtocol(strPrinterName, true);
    if (m_pSKCProtocol->GetDeviceStatus() <= 0) {
        if (feederDue)
            unsent << QStringLiteral("the card source (the printer did not answer)");
        if (intensitiesDue)
            unsent << QStringLiteral("the print intensities (the printer did not answer)");
    } else {
        // The intensities go back only within a configuration read whole on
        // this link: every value not set here is then the printer's own.
        std::unique_ptr<Serak::_SKConfiguration> fresh(new Serak::_SKConfiguration());
        const bool whole = ReadImaging(*m_pSKCProtocol, *fresh);
        if (whole) {
            m_intensityConfig = *fresh;
            m_bIntensityKnown = true;
        }
        if (feederDue && !m_pSKCProtocol->SetFeederMode(mode))
            unsent << QStringLiteral("the card source (the printer did not take it)");

        if (intensitiesDue && !whole) {
            qDebug() << "Intensities not sent: the printer's imaging parameters did not come whole";
            unsent << QStringLiteral("the print intensities (the printer did not report its current ones)");
        } else if (intensitiesDue) {
            Serak::_PowerAdjustments& power = fresh->imaging_parameters.user_power_adjustments;
            power.yellow.val = ui->sliderYellow->value();
            power.magenta.val = ui->sliderMagenta->value();
            power.cyan.val = ui->sliderCyan->value();
            power.k_resin_front.val = m_workingCardSetup.FrontImageSettings.IntensityK;
            power.k_resin_back.val = m_workingCardSetup.BackImageSettings.IntensityK;
            // The x-resin of the open's read may be stale by now.
            if (m_bXIntensitySet)
                power.x_resin.val = m_nXIntensityValue;
            qDebug() << "___________________________";
            qDebug().nospace() << "m_nYIntensityValue = " << power.yellow.val;
            qDebug().nospace() << "m_nMIntensityValue = " << power.magenta.val;
            qDebug().nospace() << "m_nCIntensityValue = " << power.cyan.val;
            qDebug().nospace() << "m_nXIntensityValue = " << power.x_resin.val;
            qDebug() << "___________________________";
            if (!DvPowerWithinRanges(power)) {
                // Shown on ranges of our own: the printer would not take it.
                unsent << QStringLiteral("the print intensities (outside the printer's range)");
            } else if (m_pSKCProtocol->SendYMCIntensityValueToPrinter(*fresh)) {
                // Remembered as sent, so the next save sends only new edits.
                m_nYIntensityValue = power.yellow.val;
                m_nMIntensityValue = power.magenta.val;
                m_nCIntensityValue = power.cyan.val;
                m_nKFrontIntensityValue = power.k_resin_front.val;
                m_nKBackIntensityValue = power.k_resin_back.val;
                m_intensityConfig = *fresh;
            } else {
                unsent << QStringLiteral("the print intensities (the printer did not take them)");
            }
        }
    }
    delete m_pSKCProtocol;
    m_pSKCProtocol = nullptr;
    return unsent;
}

void DvPrinterProperties::GetCustomMagEncodingSettings()
{
    __MagInfo& mag = m_workingCardSetup.magInfo;
    __MagTrack* const records[] = {&mag.Track1, &mag.Track2, &mag.Track3};
    for (int track = 1; track <= 3; ++track) {
        const EncodingTrackWidgets w = EncodingTrackWidgetsOf(*ui, track);
        __MagTrack& record = *records[track - 1];
        record.TrackType = w.type->currentIndex();
        record.Density = w.density->currentIndex();
        record.ChrSize = w.chrSize->currentIndex();
        record.LRC = w.lrc->currentIndex();
        CopySentinel(record.StartSentinel, w.start->text());
        bool number = false;
        const int offset = w.offset->text().toInt(&number, 10);
        record.SentinelOffset = number ? offset : 0;
        CopySentinel(record.EndSentinel, w.end->text());
    }
}
