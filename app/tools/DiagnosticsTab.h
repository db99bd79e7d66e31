#ifndef DIAGNOSTICSTAB_H
#define DIAGNOSTICSTAB_H

#include <QString>

class SKCProtocol;

namespace Ui {
class ToolsDlg;
}

// The Diagnostics page of the Tools dialog: one device-control command per
// button, on the link of the Tools action. Transport routes, flipper rotations
// and ribbon advance run through the progress dialog. Results of the sends are
// not looked at; the button states record what was last switched.
class DiagnosticsTab {
public:
    explicit DiagnosticsTab(Ui::ToolsDlg& form);

    void MotorcurrentIndexChanged(int index);
    void FillPanels(QString ribbonType);
    void CamOptionscurrentIndexChanged();

    void MotorOnClicked(SKCProtocol* link);
    void MotorOffClicked(SKCProtocol* link);
    void CamMoveClicked(SKCProtocol* link);
    void TransportRunClicked(SKCProtocol* link);
    void FlipperRotateClicked(SKCProtocol* link);
    void PanelMoveClicked(SKCProtocol* link);
    void SensorOnClicked(SKCProtocol* link);
    void SensorOffClicked(SKCProtocol* link);
    void FanOnClicked(SKCProtocol* link);
    void FanOffClicked(SKCProtocol* link);

    void RestoreDefaultValues() {}
    void FillSpeedComboBox(int from, int to, int step);

    // The panel value sent for a panel list entry.
    static QString PanelValue(const QString& entry);
    // The name shown for a panel list entry with this page's ribbon type.
    QString ShownPanelName(const QString& entry) const;

private:
    void SendSensor(SKCProtocol* link, bool on);
    void SendFan(SKCProtocol* link, bool on);

    Ui::ToolsDlg& ui;
    QString m_ribbonType;
};

#endif
