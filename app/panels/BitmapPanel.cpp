/*
 * Lets the user pick a bitmap for a card panel, checks it, previews it and has it copied into the
 * driver's images folder. Browse leads the way: it resolves the path, tests name, length and size,
 * asks before replacing a different file, shows the picture, requests the copy and compares the
 * result before it puts the path in the name field. The preview label holds the only copy of the
 * shown picture, so Rotate and Invert work on what is there and undo themselves when repeated. The
 * free functions serve the dialogs' notices, path fields and intensity pairs.
 */
#include "BitmapPanel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QSlider>
#include <QSpinBox>
#include <QTransform>

#include <cstring>

#include "DvBitmaputil.h"
#include "DvHomeFolder.h"
#include "DvRootCopy.h"

const char* const kPanelBoxTitle = "Halvo RK Card Printer Properties";
const char* const kDepthWarning = "Please choose monochrome (1bit) or (24bit) bitmap image.\n";
const char* const kSmartcardMask = ":/Images/images/Dv_Smartcard_4442_Small.bmp";
const char* const kMagstripeMask = ":/Images/images/Dv_Magstripe_small.bmp";

namespace {

const int kPreviewWidth = 230;
const int kPreviewHeight = 130;
const char* const kLogo = ":/Images/images/Halvo_Logo_Stacked_K.png";
const char* const kNotInstallable =
    "This bitmap cannot be used for a panel.\n"
    "Choose a readable .bmp file whose name does not start with a dot and is not one of the "
    "driver's own shapes, on a short path without quotes, bars or control characters.";
const char* const kNotCopied = "The bitmap could not be copied into the driver's images folder.\nNothing was changed.";
const char* const kTooLarge = "This bitmap is larger than the driver prints: its width and height may be at most %1 "
                              "pixels.\nNothing was changed.";
const char* const kReplaceQuestion = "The driver's images folder already holds a different bitmap named \"%1\", "
                                     "which other panels or printers may use.\nReplace it with the chosen one?";

// Bits per pixel as the previews and the filter both read the file: QImage's
// bit-plane count, and the BMP headers the filter checks. 0 for anything but
// a regular file (a FIFO would block the load) or a file either refuses.
int PanelBitCount(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return 0;
    const QImage image(path);
    const int planes = image.isNull() ? 0 : image.bitPlaneCount();
    // Other depths go back as they are, for example 8 for a palette image, and ShowBitmap refuses
    // them; only 1 and 24 need the header check.
    if (planes != 1 && planes != 24)
        return planes;
    // QImage says 24 also for 16- and 32-bit BMPs and for other formats.
    int size = 0;
    unsigned char* file = DvReadBmpFile(QFile::encodeName(path).constData(), size, true);
    DvBmpInfo info = {};
    // The order matters: the headers are checked only if the file could be read, and info is used
    // only after that check succeeded.
    const bool readable = file != nullptr && DvCheckBmpHeaders(file, static_cast<size_t>(size), &info, nullptr)
                          && info.bitsPerPixel == planes;
    // The buffer belongs to this function; deleting a null one does nothing.
    delete[] file;
    return readable ? planes : 0;
}

// True only when both files could be opened and hold the same bytes. False therefore also covers a
// missing or unreadable file, which Browse relies on when it tests whether the copy arrived.
bool SameContents(const QString& a, const QString& b)
{
    if (!QFileInfo(b).isFile())
        return false;
    QFile fa(a);
    QFile fb(b);
    // Comparing the sizes first spares reading two files that cannot be equal.
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    return fa.readAll() == fb.readAll();
}

bool HasForbiddenByte(const QByteArray& bytes)
{
    for (const char c : bytes) {
        // Without the cast, a platform with signed char would see the bytes of a non-ASCII UTF-8
        // character as negative, hence below 0x20, and refuse every such name.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '"' || c == '|')
            return true;
    }
    return false;
}

}  // namespace

// The tests run on the path as given, so the caller resolves links beforehand, as Browse does.
// destination is written only when the answer is true and may be null.
bool IsInstallablePanelBitmap(const QString& path, QString* destination)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return false;
    const QByteArray source = path.toUtf8();
    // Lengths are counted in UTF-8 bytes, not characters, and a path as long as the field is
    // refused because the closing zero needs a place.
    if (source.size() >= CARDSETUP_PATH_LEN || HasForbiddenByte(source))
        return false;
    const QByteArray name = info.fileName().toUtf8();
    if (!DvIsPanelBitmapName(name.toStdString()))
        return false;
    // The name is appended directly, so the folder text has to end with its separator.
    const QByteArray target = QByteArray::fromStdString(DvImagesDir()) + name;
    // The client refuses, without copying, a request that would not fit.
    if (source.size() + 1 + target.size() >= DvRootCopyService::kRequestSize)
        return false;
    if (destination != nullptr)
        *destination = QString::fromUtf8(target);
    return true;
}

void CopyPanelPath(char (&field)[CARDSETUP_PATH_LEN], const QString& path)
{
    // Clearing the whole field supplies the closing zero and leaves nothing of a longer earlier
    // path behind.
    std::memset(field, 0, sizeof field);
    QByteArray bytes = path.toUtf8();
    int length = bytes.size();
    if (length >= CARDSETUP_PATH_LEN) {
        // The loop below looks at the first byte that is dropped. If a two-byte character lies at
        // 258 and 259 of a 260-byte field, byte 259 is a continuation byte, so length falls from
        // 259 to 258 and the whole character is left out.
        length = CARDSETUP_PATH_LEN - 1;
        // Back to the start of a character.
        while (length > 0 && (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(field, bytes.constData(), static_cast<size_t>(length));
}

void ShowPanelNotice(const QString& text)
{
    auto* box = new QMessageBox;
    box->setText(text);
    box->setWindowTitle(QString::fromLatin1(kPanelBoxTitle));
    box->setIcon(QMessageBox::Information);
    box->setWindowIcon(QIcon(QString::fromLatin1(kLogo)));
    box->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint);
    box->setStandardButtons(QMessageBox::Ok);
    box->show();
    // exec returns only once the notice is closed, so the box can be deleted right after it.
    box->exec();
    delete box;
}

void SetSliderRange(QSlider* slider, const Serak::_MinMaxVal& range)
{
    // The limits come before the value: a slider still at Qt's initial 0 to 99 would cut a value
    // of 100 to 99.
    slider->setMinimum(range.min);
    slider->setMaximum(range.max);
    slider->setValue(range.val);
}

void SetSpinRange(QSpinBox* spin, const Serak::_MinMaxVal& range)
{
    spin->setMinimum(range.min);
    spin->setMaximum(range.max);
    spin->setValue(range.val);
}

void SetRangeCaptions(QLabel* minCaption, QLabel* maxCaption, const Serak::_MinMaxVal& range)
{
    minCaption->setText(QString::asprintf("%d", range.min));
    maxCaption->setText(QString::asprintf("%d", range.max));
}

void FollowIntensity(const QObject* sender, QSlider* slider, QSpinBox* spin)
{
    // Senders are told apart by pointer, and any other sender changes nothing. The partner's own
    // signal comes back with an equal value, at which Qt stops sending.
    if (sender == spin)
        slider->setValue(spin->value());
    else if (sender == slider)
        spin->setValue(slider->value());
}

void MakeSpinTextReadOnly(QSpinBox* spin)
{
    // Only the inner line edit is locked; making the spin box itself read-only would stop its
    // arrows too.
    if (auto* edit = spin->findChild<QLineEdit*>())
        edit->setReadOnly(true);
}

// The widgets are kept as plain pointers and not owned, so they have to outlive the panel.
BitmapPanel::BitmapPanel(QDialog* dialog, QLabel* preview, QLineEdit* fileName, QCheckBox* rotate,
                         QCheckBox* invert, Style style)
    : dialog_(dialog), preview_(preview), fileName_(fileName), rotate_(rotate), invert_(invert), style_(style)
{
}

void BitmapPanel::FillBlack()
{
    QPixmap fill(kPreviewWidth, kPreviewHeight);
    fill.fill(Qt::black);
    preview_->setPixmap(fill);
    preview_->setEnabled(true);
}

void BitmapPanel::FillTransparent()
{
    QPixmap fill(kPreviewWidth, kPreviewHeight);
    fill.fill(Qt::transparent);
    preview_->setPixmap(fill);
    preview_->setEnabled(false);
}

// Afterwards the label is disabled but still holds a transparent 230 x 130 pixmap, not a null one.
void BitmapPanel::Erase()
{
    preview_->setPixmap(QPixmap(kPreviewWidth, kPreviewHeight));
    preview_->setEnabled(false);
    FillTransparent();
}

void BitmapPanel::Show(const QPixmap& picture)
{
    preview_->setPixmap(picture);
}

bool BitmapPanel::ShowBitmap(const QString& path)
{
    // This way out leaves the preview as it was. Without the silent style, a missing file gets a
    // bit count of 0 and ends in the warning below.
    if (style_.missingFileIsSilent && !QFile::exists(path))
        return false;
    const int bits = PanelBitCount(path);
    if (bits != 1 && bits != 24) {
        Erase();
        QMessageBox::warning(nullptr, QString::fromLatin1(kPanelBoxTitle), QString::fromLatin1(style_.depthWarning),
                             QMessageBox::Ok);
        return false;
    }
    qDebug().nospace() << "BitCount " << bits;
    QImage image(path);
    // The file is loaded upright and uninverted, so the state of the boxes is applied here once;
    // later clicks are handled by Rotate and Invert on the shown picture.
    const bool turned = style_.followsBoxes && rotate_ != nullptr && rotate_->isChecked();
    if (turned)
        image = image.transformed(QTransform().rotate(180));
    if (style_.followsBoxes && invert_ != nullptr && invert_->isChecked())
        image.invertPixels();
    QPixmap picture = QPixmap::fromImage(image);
    if (style_.scalesUnturned && !turned) {
        // With the Ignored policy the label does not grow or shrink to fit its pixmap, so its size
        // can serve as the target. In a 230 x 130 label, a 1012 x 638 picture becomes 206 x 130,
        // limited by the height.
        preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        picture = picture.scaled(preview_->size(), Qt::KeepAspectRatio, Qt::FastTransformation);
    }
    Show(picture);
    preview_->setEnabled(true);
    return true;
}

void BitmapPanel::Rotate(int state)
{
    const QPixmap shown = preview_->pixmap(Qt::ReturnByValue);
    if (shown.isNull())
        return;
    // A checked box always turns the picture. An unchecked one turns it only for state 0, which
    // brings a turned picture back upright; with state 10 a fresh mask is already upright and
    // stays so.
    const bool checked = rotate_ != nullptr && rotate_->isChecked();
    if (!checked && state != 0)
        return;
    Show(shown.transformed(QTransform().rotate(180)));
}

void BitmapPanel::Invert()
{
    const QPixmap shown = preview_->pixmap(Qt::ReturnByValue);
    if (shown.isNull())
        return;
    // The box is not consulted: inverting twice restores the colours, so one call for each toggle
    // is enough to keep the picture in step.
    QImage image = shown.toImage();
    image.invertPixels();
    Show(QPixmap::fromImage(image));
}

void BitmapPanel::ShowMask(const char* resource)
{
    // The mask replaces the shown picture and comes in upright, so a checked Rotate box takes
    // effect only through a following Rotate call.
    QImage mask(QString::fromLatin1(resource));
    mask.invertPixels();
    Show(QPixmap::fromImage(mask));
}

void BitmapPanel::Refuse(const QString& text)
{
    // Preview and name are emptied before the message opens, so the refused bitmap is already gone
    // while the user reads it.
    Erase();
    fileName_->clear();
    QMessageBox::warning(nullptr, QString::fromLatin1(kPanelBoxTitle), text, QMessageBox::Ok);
}

void BitmapPanel::Browse()
{
    // The texts are the dialog's own, looked up under its class.
    const char* const context = dialog_->metaObject()->className();
    const QString chosen =
        DvChooseFile(dialog_, QCoreApplication::translate(context, "Open Bitmap File"), DvStartFolder(),
                     QCoreApplication::translate(context, "BMP files (*.bmp)"));
    // A cancelled choice leaves the preview and the name as they were.
    if (chosen.isEmpty())
        return;

    const QFileInfo info(chosen);
    if (!info.exists()) {
        // The dialog's own handling of a missing file (silent or the depth warning).
        ShowBitmap(chosen);
        fileName_->clear();
        return;
    }
    // The name goes into a root-run copy: links resolved, then checked.
    const QString path = info.canonicalFilePath();
    QString destination;
    if (!IsInstallablePanelBitmap(path, &destination)) {
        qDebug() << "Bitmap refused:" << chosen;
        Refuse(QString::fromLatin1(kNotInstallable));
        return;
    }
    // The size from the headers alone: the filter leaves a larger one out.
    const QSize size = QImageReader(path).size();
    // If the headers cannot be read, the size is -1 x -1 and passes this test; such a file is
    // stopped by the bit count in ShowBitmap.
    if (size.width() > DV_PANEL_MAX_SIDE || size.height() > DV_PANEL_MAX_SIDE) {
        qDebug() << "Bitmap refused:" << chosen << size;
        Refuse(QString::fromLatin1(kTooLarge).arg(DV_PANEL_MAX_SIDE));
        return;
    }
    // The filter finds the copy by its name alone: another file of that name
    // would print in place of this one, or this one in place of it. The
    // question names the file it would replace (a chosen link's target's
    // name, not the link's).
    const int bits = PanelBitCount(path);
    // The question is asked only for a bitmap that could be used, since ShowBitmap refuses other
    // depths anyway. An identical file already in place, including the chosen file itself, needs
    // no question.
    if ((bits == 1 || bits == 24) && QFileInfo(destination).exists() && !SameContents(path, destination)) {
        const QMessageBox::StandardButton answer =
            QMessageBox::question(nullptr, QString::fromLatin1(kPanelBoxTitle),
                                  QString::fromLatin1(kReplaceQuestion).arg(QFileInfo(destination).fileName()),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Anything but Yes, closing the box included, keeps the earlier preview and name; No is
        // also the default button.
        if (answer != QMessageBox::Yes) {
            qDebug() << "Bitmap not taken, a different one of that name is installed:" << destination;
            return;
        }
    }
    // Nothing is copied until the bitmap has passed this check. If the copy fails later, Refuse
    // erases the picture shown here.
    if (!ShowBitmap(path)) {
        fileName_->clear();
        return;
    }
    // The byte arrays are kept in variables so that the pointers passed to the copy request stay
    // valid during the call.
    const QByteArray source = path.toUtf8();
    const QByteArray target = destination.toUtf8();
    // The client answers 1 also when the service refused; the copy itself tells.
    if (SavePPDFileAsRoot(source.constData(), target.constData()) != 1 || !SameContents(path, destination)) {
        qDebug() << "Bitmap not installed:" << destination;
        Refuse(QString::fromLatin1(kNotCopied));
        return;
    }
    // Set last, so a newly chosen path appears only after the copy was found equal to its source.
    // The field takes the resolved source path, not the destination in the images folder.
    fileName_->setText(path);
}
