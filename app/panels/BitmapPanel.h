// What the bitmap panel dialogs (overlay, laminate, silver, pearlescent) share:
// the 230 x 130 preview label, the bit-depth check of a panel bitmap, the
// Rotate 180 and Invert toggles, the bitmap choice that installs the file in
// the driver's images folder, and the intensity spin box and slider pair.
#ifndef DV_BITMAPPANEL_H
#define DV_BITMAPPANEL_H

#include <QString>

#include <functional>

#include "CardSetup.h"
#include "SKDHelper.h"

class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QObject;
class QPixmap;
class QSlider;
class QSpinBox;
class QWidget;

// Title of every box of the panel dialogs.
extern const char* const kPanelBoxTitle;  // "Halvo RK Card Printer Properties"
extern const char* const kDepthWarning;   // "Please choose monochrome (1bit) or (24bit) bitmap image.\n"

// Resource masks of the preview: the card less the contacts, less the stripe.
extern const char* const kSmartcardMask;  // ":/Images/images/Dv_Smartcard_4442_Small.bmp"
extern const char* const kMagstripeMask;  // ":/Images/images/Dv_Magstripe_small.bmp"

// Browse chooses through DvChooseFile (DvHomeFolder.h), which tests replace.

// Whether a resolved path may be installed as a panel bitmap: a regular,
// readable file; at most 259 bytes of UTF-8 with no '"', '|' or control
// character; a file name that DvIsPanelBitmapName accepts; and a copy
// request (path, "|", images-folder destination) within the root copy
// client's buffer. destination receives the images-folder path.
bool IsInstallablePanelBitmap(const QString& path, QString* destination);

// A path into a record's name field, cut to the field (never mid-character).
void CopyPanelPath(char (&field)[CARDSETUP_PATH_LEN], const QString& path);

// The modal notice of the overlay and laminate dialogs, without parent, with
// the program's logo.
void ShowPanelNotice(const QString& text);

// Intensity pair: the printer's range and value into slider, spin box and
// captions ("%d"), each step on its own so callers can log between them.
void SetSliderRange(QSlider* slider, const Serak::_MinMaxVal& range);
void SetSpinRange(QSpinBox* spin, const Serak::_MinMaxVal& range);
void SetRangeCaptions(QLabel* minCaption, QLabel* maxCaption, const Serak::_MinMaxVal& range);
// The partner of whichever of the two changed takes its value.
void FollowIntensity(const QObject* sender, QSlider* slider, QSpinBox* spin);
// The spin box changes only through its arrows or the slider.
void MakeSpinTextReadOnly(QSpinBox* spin);

class BitmapPanel {
public:
    struct Style {
        bool missingFileIsSilent;  // a path with no file gives false, no message
        bool followsBoxes;         // the shown bitmap is turned and inverted by the boxes
        bool scalesUnturned;       // an unturned bitmap is scaled to the label first
        const char* depthWarning;  // text of the bit-depth warning
    };

    // rotate and invert may be null (the silver dialog has neither).
    BitmapPanel(QDialog* dialog, QLabel* preview, QLineEdit* fileName, QCheckBox* rotate, QCheckBox* invert,
                Style style);

    void FillBlack();
    void FillTransparent();
    void Erase();

    // Shows the bitmap at path when it is a 1- or 24-bit image as the filter
    // reads it; otherwise erases the preview and warns. True when shown.
    bool ShowBitmap(const QString& path);

    // Turns the shown picture by 180 degrees when the Rotate box is checked or
    // state is 0 (the box was just cleared); state 10 redraws a fresh mask.
    void Rotate(int state);
    // Inverts the shown picture.
    void Invert();
    // Shows a resource mask with its pixels inverted (black card, white hole).
    void ShowMask(const char* resource);

    // Lets the user choose a bitmap, checks it, copies it into the images
    // folder through the root copy service and shows its path; any refusal
    // clears the file name.
    void Browse();

private:
    void Show(const QPixmap& picture);
    void Refuse(const QString& text);

    QDialog* dialog_;
    QLabel* preview_;
    QLineEdit* fileName_;
    QCheckBox* rotate_;
    QCheckBox* invert_;
    Style style_;
};

#endif
