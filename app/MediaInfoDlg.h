// The "Media Info" dialog: images left on the installed ribbon out of how
// many it started with, as a text and a bar, and the ribbon's part number
// and type.
#ifndef DV_MEDIAINFODLG_H
#define DV_MEDIAINFODLG_H

#include <QDialog>

#include "SKStatus.h"

namespace Ui {
class MediaInfoDlg;
}

class MediaInfoDlg : public QDialog {
    Q_OBJECT

public:
    explicit MediaInfoDlg(QWidget* parent = nullptr);
    ~MediaInfoDlg() override;

    // Shows the record's ribbon group; the caller keeps the record alive
    // while the dialog is shown. Meant for one call per dialog: the count is
    // added to the label's current text.
    void SetMediaInfo(MediaStatus* status);
    // In place of a record: says the printer did not answer, with no count,
    // part number or bar value of the form's own.
    void SetNoAnswer();

private:
    Ui::MediaInfoDlg* ui;
    MediaStatus* m_pMediaStatus = nullptr;
};

#endif
