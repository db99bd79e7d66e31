// The properties window form built on a plain QMainWindow, offscreen: its
// members and object tree, texts, lists, ranges, states, focus chain,
// stacking, pictures, and that it wires nothing itself.
#include "ui_DvPrinterProperties.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

using Form = Ui_DvPrinterProperties;

// One row ties a form member to what the tests expect of it. The rows hold no object, only a way
// to reach one, so a single constant table serves the fresh form that each test builds.
struct Member {
    const char* name;
    // Byte position of the pointer inside Form. It stands for the declaration order, which cannot
    // be read from a name or from the object itself.
    std::size_t offset;
    // Fetches the member from a given form as a QObject, the base that the action, the layouts and
    // the widgets share. A caller that needs the real class casts it back with qobject_cast.
    QObject* (*get)(const Form&);
    // Exact class name as the meta-object reports it, so a subclass of the listed class does not
    // match.
    const char* cls;
    // Object name of the parent as logicalParent gives it. A widget placed in a layout names the
    // widget that hosts the layout, not the layout, because a layout never becomes the QObject
    // parent of a widget.
    const char* parent;
    int row;   // place in its layout (box layouts: row 0, column = index); -1 outside a layout
    int column;
};

// Builds a row from the bare member name, so the string, the offset and the getter cannot drift
// apart. M(label_2, "QLabel", "gridLayoutWidget_2", 1, 0) becomes "label_2", offsetof(Form,
// label_2), a lambda returning f.label_2, then the four values as given. The lambda captures
// nothing, so it converts to a plain function pointer, and its spelled-out return type turns each
// member's own pointer type into QObject*.
#define M(n, cls, parent, row, column) \
    { #n, offsetof(Form, n), [](const Form& f) -> QObject* { return f.n; }, cls, parent, row, column }

// Every member in declaration order, which is also the order the form creates them in.
const Member kMembers[] = {
    M(actionRefresh, "QAction", "DvPrinterProperties", -1, -1),
    M(centralWidget, "QWidget", "DvPrinterProperties", -1, -1),
    M(tabWidget, "QTabWidget", "centralWidget", -1, -1),
    M(DeviceInfoTab, "QWidget", "tabWidget", -1, -1),
    M(imgPrinterIcon, "QLabel", "DeviceInfoTab", -1, -1),
    M(frame_6, "QFrame", "DeviceInfoTab", -1, -1),
    M(line, "QFrame", "frame_6", -1, -1),
    M(label_92, "QLabel", "frame_6", -1, -1),
    M(gridLayoutWidget_2, "QWidget", "frame_6", -1, -1),
    M(gridLayout_2, "QGridLayout", "gridLayoutWidget_2", -1, -1),
    M(label_2, "QLabel", "gridLayoutWidget_2", 1, 0),
    M(DriverVersionLabel, "QLabel", "gridLayoutWidget_2", 2, 1),
    M(PrinterSernLabel, "QLabel", "gridLayoutWidget_2", 3, 1),
    M(ModelNameLabel, "QLabel", "gridLayoutWidget_2", 0, 1),
    M(label_20, "QLabel", "gridLayoutWidget_2", 4, 0),
    M(label_7, "QLabel", "gridLayoutWidget_2", 2, 0),
    M(MainBoardFWlABEL, "QLabel", "gridLayoutWidget_2", 1, 1),
    M(label_8, "QLabel", "gridLayoutWidget_2", 3, 0),
    M(PrinterTypeLabel, "QLabel", "gridLayoutWidget_2", 4, 1),
    M(label, "QLabel", "gridLayoutWidget_2", 0, 0),
    M(label_32, "QLabel", "gridLayoutWidget_2", 5, 0),
    M(PrinterStatusLabel, "QLabel", "gridLayoutWidget_2", 5, 1),
    M(gridLayoutWidget_3, "QWidget", "frame_6", -1, -1),
    M(gridLayout_3, "QGridLayout", "gridLayoutWidget_3", -1, -1),
    M(IPAddressLabel, "QLabel", "gridLayoutWidget_3", 3, 1),
    M(MACAddressLabel, "QLabel", "gridLayoutWidget_3", 4, 1),
    M(label_34, "QLabel", "gridLayoutWidget_3", 4, 0),
    M(WirelessMACLabel, "QLabel", "gridLayoutWidget_3", 6, 1),
    M(label_28, "QLabel", "gridLayoutWidget_3", 3, 0),
    M(label_22, "QLabel", "gridLayoutWidget_3", 6, 0),
    M(label_9, "QLabel", "gridLayoutWidget_3", 5, 0),
    M(WirelessIPLabel, "QLabel", "gridLayoutWidget_3", 5, 1),
    M(label_61, "QLabel", "gridLayoutWidget_3", 2, 0),
    M(label_27, "QLabel", "gridLayoutWidget_3", 1, 0),
    M(label_18, "QLabel", "gridLayoutWidget_3", 0, 0),
    M(lblMagEncoder, "QLabel", "gridLayoutWidget_3", 0, 1),
    M(lblContactSmartCardType, "QLabel", "gridLayoutWidget_3", 1, 1),
    M(lblContactlessSmartCardType, "QLabel", "gridLayoutWidget_3", 2, 1),
    M(frame_8, "QFrame", "DeviceInfoTab", -1, -1),
    M(label_65, "QLabel", "frame_8", -1, -1),
    M(gridLayoutWidget_4, "QWidget", "frame_8", -1, -1),
    M(gridLayout_4, "QGridLayout", "gridLayoutWidget_4", -1, -1),
    M(label_44, "QLabel", "gridLayoutWidget_4", 0, 0),
    M(NoOfCardsPrintedLabel, "QLabel", "gridLayoutWidget_4", 0, 1),
    M(frame_9, "QFrame", "DeviceInfoTab", -1, -1),
    M(label_37, "QLabel", "frame_9", -1, -1),
    M(gridLayoutWidget_6, "QWidget", "frame_9", -1, -1),
    M(gridLayout_6, "QGridLayout", "gridLayoutWidget_6", -1, -1),
    M(DataSecurityPasswordLabel, "QLabel", "gridLayoutWidget_6", 1, 1),
    M(label_40, "QLabel", "gridLayoutWidget_6", 1, 0),
    M(label_50, "QLabel", "gridLayoutWidget_6", 0, 0),
    M(lblHostAuthantication, "QLabel", "gridLayoutWidget_6", 0, 1),
    M(lblPasskeyProtection, "QLabel", "gridLayoutWidget_6", 2, 1),
    M(label_46, "QLabel", "gridLayoutWidget_6", 2, 0),
    M(gridLayoutWidget_14, "QWidget", "DeviceInfoTab", -1, -1),
    M(gridLayout_14, "QGridLayout", "gridLayoutWidget_14", -1, -1),
    M(btnMediaInfo, "QPushButton", "gridLayoutWidget_14", 0, 0),
    M(btnTools, "QPushButton", "gridLayoutWidget_14", 1, 0),
    M(CardSetupTab, "QWidget", "tabWidget", -1, -1),
    M(frame_10, "QFrame", "CardSetupTab", -1, -1),
    M(label_75, "QLabel", "frame_10", -1, -1),
    M(gridLayoutWidget_10, "QWidget", "frame_10", -1, -1),
    M(gridLayout_10, "QGridLayout", "gridLayoutWidget_10", -1, -1),
    M(label_10, "QLabel", "gridLayoutWidget_10", 0, 0),
    M(cmboCardSource, "QComboBox", "gridLayoutWidget_10", 0, 1),
    M(label_11, "QLabel", "gridLayoutWidget_10", 1, 0),
    M(cmboCardDestination, "QComboBox", "gridLayoutWidget_10", 1, 1),
    M(label_12, "QLabel", "gridLayoutWidget_10", 2, 0),
    M(cmboImageSize, "QComboBox", "gridLayoutWidget_10", 2, 1),
    M(frame_11, "QFrame", "CardSetupTab", -1, -1),
    M(label_76, "QLabel", "frame_11", -1, -1),
    M(gridLayoutWidget_11, "QWidget", "frame_11", -1, -1),
    M(gridLayout_11, "QGridLayout", "gridLayoutWidget_11", -1, -1),
    M(label_13, "QLabel", "gridLayoutWidget_11", 0, 0),
    M(cmboOrientation, "QComboBox", "gridLayoutWidget_11", 0, 1),
    M(label_14, "QLabel", "gridLayoutWidget_11", 1, 0),
    M(cmboPrintOnBothSide, "QComboBox", "gridLayoutWidget_11", 1, 1),
    M(label_15, "QLabel", "gridLayoutWidget_11", 2, 0),
    M(cmboRotateImage, "QComboBox", "gridLayoutWidget_11", 2, 1),
    M(label_17, "QLabel", "gridLayoutWidget_11", 3, 0),
    M(cmboPrintnEncodeSameSide, "QComboBox", "gridLayoutWidget_11", 3, 1),
    M(lblFronttxtCaption, "QLabel", "frame_11", -1, -1),
    M(lblBacktxtCaption, "QLabel", "frame_11", -1, -1),
    M(imgFrontSide, "QLabel", "frame_11", -1, -1),
    M(imgBackSide, "QLabel", "frame_11", -1, -1),
    M(btnTestPrint, "QPushButton", "frame_11", -1, -1),
    M(frameRibbonInfo, "QFrame", "CardSetupTab", -1, -1),
    M(label_79, "QLabel", "frameRibbonInfo", -1, -1),
    M(gridLayoutWidget_12, "QWidget", "frameRibbonInfo", -1, -1),
    M(gridLayout_12, "QGridLayout", "gridLayoutWidget_12", -1, -1),
    M(label_25, "QLabel", "gridLayoutWidget_12", 0, 0),
    M(lblRibbonType, "QLabel", "gridLayoutWidget_12", 0, 1),
    M(label_26, "QLabel", "gridLayoutWidget_12", 1, 0),
    M(cmboRibbonCombination, "QComboBox", "gridLayoutWidget_12", 1, 1),
    M(gridLayoutWidget_13, "QWidget", "frameRibbonInfo", -1, -1),
    M(gridLayout_13, "QGridLayout", "gridLayoutWidget_13", -1, -1),
    M(btnFrontKextract, "QPushButton", "gridLayoutWidget_13", 0, 0),
    M(btnBackKextract, "QPushButton", "gridLayoutWidget_13", 0, 1),
    M(btnFrontOv, "QPushButton", "gridLayoutWidget_13", 0, 2),
    M(btnBackOv, "QPushButton", "gridLayoutWidget_13", 0, 3),
    M(btnFrontPextract, "QPushButton", "CardSetupTab", -1, -1),
    M(btnFrontSrExtract, "QPushButton", "CardSetupTab", -1, -1),
    M(btnFrontHalfPanel, "QPushButton", "CardSetupTab", -1, -1),
    M(btnBackPextract, "QPushButton", "CardSetupTab", -1, -1),
    M(btnBackSrExtract, "QPushButton", "CardSetupTab", -1, -1),
    M(btnBackHalfPanel, "QPushButton", "CardSetupTab", -1, -1),
    M(btnCardSetupRestoreDefault, "QPushButton", "CardSetupTab", -1, -1),
    M(EncodingTabs, "QWidget", "tabWidget", -1, -1),
    M(frame_14, "QFrame", "EncodingTabs", -1, -1),
    M(label_89, "QLabel", "frame_14", -1, -1),
    M(MagEncodeGroupBox, "QFrame", "frame_14", -1, -1),
    M(gridLayoutWidget_15, "QWidget", "MagEncodeGroupBox", -1, -1),
    M(MagEncodeGrid, "QGridLayout", "gridLayoutWidget_15", -1, -1),
    M(chkBoxDisableMagEncoding, "QCheckBox", "gridLayoutWidget_15", 0, 0),
    M(chkEncodeOnly, "QCheckBox", "gridLayoutWidget_15", 1, 0),
    M(chkMagEncoderVerification, "QCheckBox", "gridLayoutWidget_15", 2, 0),
    M(lblCoercivity, "QLabel", "gridLayoutWidget_15", 3, 0),
    M(cmboMagCoercivity, "QComboBox", "gridLayoutWidget_15", 3, 1),
    M(MagEncoLabel, "QLabel", "gridLayoutWidget_15", 4, 0),
    M(cmboMagType, "QComboBox", "gridLayoutWidget_15", 4, 1),
    M(chkUseHexEncodeTrack, "QCheckBox", "gridLayoutWidget_15", 5, 0),
    M(imgMagEncode, "QLabel", "frame_14", -1, -1),
    M(frameCustomEncoding, "QFrame", "EncodingTabs", -1, -1),
    M(TracktabWidget, "QTabWidget", "frameCustomEncoding", -1, -1),
    M(tab_track1, "QWidget", "TracktabWidget", -1, -1),
    M(gridLayoutWidget_9, "QWidget", "tab_track1", -1, -1),
    M(gridLayout_9, "QGridLayout", "gridLayoutWidget_9", -1, -1),
    M(label_16, "QLabel", "gridLayoutWidget_9", 0, 0),
    M(Track1CmbType, "QComboBox", "gridLayoutWidget_9", 0, 1),
    M(label_21, "QLabel", "gridLayoutWidget_9", 1, 0),
    M(Track1BitDensity, "QComboBox", "gridLayoutWidget_9", 1, 1),
    M(label_23, "QLabel", "gridLayoutWidget_9", 2, 0),
    M(Track1ChrSize, "QComboBox", "gridLayoutWidget_9", 2, 1),
    M(label_35, "QLabel", "gridLayoutWidget_9", 3, 0),
    M(Track1LRCParity, "QComboBox", "gridLayoutWidget_9", 3, 1),
    M(gridLayoutWidget_21, "QWidget", "tab_track1", -1, -1),
    M(gridLayout_20, "QGridLayout", "gridLayoutWidget_21", -1, -1),
    M(label_93, "QLabel", "gridLayoutWidget_21", 0, 0),
    M(Track1StartSentinel, "QLineEdit", "gridLayoutWidget_21", 0, 1),
    M(lblTrack1SentinelOffset, "QLabel", "gridLayoutWidget_21", 1, 0),
    M(Track1SentinelOffset, "QLineEdit", "gridLayoutWidget_21", 1, 1),
    M(lblTrack1EndSentinel, "QLabel", "gridLayoutWidget_21", 2, 0),
    M(Track1EndSentinel, "QLineEdit", "gridLayoutWidget_21", 2, 1),
    M(tab_track2, "QWidget", "TracktabWidget", -1, -1),
    M(gridLayoutWidget_18, "QWidget", "tab_track2", -1, -1),
    M(gridLayout_17, "QGridLayout", "gridLayoutWidget_18", -1, -1),
    M(label_68, "QLabel", "gridLayoutWidget_18", 0, 0),
    M(Track2CmbType, "QComboBox", "gridLayoutWidget_18", 0, 1),
    M(label_67, "QLabel", "gridLayoutWidget_18", 1, 0),
    M(Track2BitDensity, "QComboBox", "gridLayoutWidget_18", 1, 1),
    M(label_69, "QLabel", "gridLayoutWidget_18", 2, 0),
    M(Track2ChrSize, "QComboBox", "gridLayoutWidget_18", 2, 1),
    M(label_70, "QLabel", "gridLayoutWidget_18", 3, 0),
    M(Track2LRCParity, "QComboBox", "gridLayoutWidget_18", 3, 1),
    M(gridLayoutWidget_17, "QWidget", "tab_track2", -1, -1),
    M(gridLayout_16, "QGridLayout", "gridLayoutWidget_17", -1, -1),
    M(label_66, "QLabel", "gridLayoutWidget_17", 0, 0),
    M(Track2StartSentinel, "QLineEdit", "gridLayoutWidget_17", 0, 1),
    M(label_45, "QLabel", "gridLayoutWidget_17", 1, 0),
    M(Track2SentinelOffset, "QLineEdit", "gridLayoutWidget_17", 1, 1),
    M(label_64, "QLabel", "gridLayoutWidget_17", 2, 0),
    M(Track2EndSentinel, "QLineEdit", "gridLayoutWidget_17", 2, 1),
    M(tab_track3, "QWidget", "TracktabWidget", -1, -1),
    M(gridLayoutWidget_20, "QWidget", "tab_track3", -1, -1),
    M(gridLayout_19, "QGridLayout", "gridLayoutWidget_20", -1, -1),
    M(label_77, "QLabel", "gridLayoutWidget_20", 0, 0),
    M(Track3CmbType, "QComboBox", "gridLayoutWidget_20", 0, 1),
    M(label_74, "QLabel", "gridLayoutWidget_20", 1, 0),
    M(Track3BitDensity, "QComboBox", "gridLayoutWidget_20", 1, 1),
    M(label_78, "QLabel", "gridLayoutWidget_20", 2, 0),
    M(Track3ChrSize, "QComboBox", "gridLayoutWidget_20", 2, 1),
    M(label_80, "QLabel", "gridLayoutWidget_20", 3, 0),
    M(Track3LRCParity, "QComboBox", "gridLayoutWidget_20", 3, 1),
    M(gridLayoutWidget_19, "QWidget", "tab_track3", -1, -1),
    M(gridLayout_18, "QGridLayout", "gridLayoutWidget_19", -1, -1),
    M(label_73, "QLabel", "gridLayoutWidget_19", 0, 0),
    M(Track3StartSentinel, "QLineEdit", "gridLayoutWidget_19", 0, 1),
    M(label_71, "QLabel", "gridLayoutWidget_19", 1, 0),
    M(Track3SentinelOffset, "QLineEdit", "gridLayoutWidget_19", 1, 1),
    M(label_72, "QLabel", "gridLayoutWidget_19", 2, 0),
    M(Track3EndSentinel, "QLineEdit", "gridLayoutWidget_19", 2, 1),
    M(btnEncodingRestoreDefault, "QPushButton", "EncodingTabs", -1, -1),
    M(ImageOptimization, "QWidget", "tabWidget", -1, -1),
    M(OptimzationsTab, "QStackedWidget", "ImageOptimization", -1, -1),
    M(OptimzationsTabPage1, "QWidget", "OptimzationsTab", -1, -1),
    M(label_101, "QLabel", "OptimzationsTabPage1", -1, -1),
    M(frame, "QFrame", "OptimzationsTabPage1", -1, -1),
    M(frame_20, "QFrame", "frame", -1, -1),
    M(frame_21, "QFrame", "frame_20", -1, -1),
    M(layoutWidget, "QWidget", "frame_21", -1, -1),
    M(gridLayout_5, "QGridLayout", "layoutWidget", -1, -1),
    M(label_100, "QLabel", "layoutWidget", 0, 0),
    M(spinThresholdK, "QSpinBox", "layoutWidget", 0, 1),
    M(label_3, "QLabel", "layoutWidget", 0, 2),
    M(sliderThresholdK, "QSlider", "layoutWidget", 0, 3),
    M(label_30, "QLabel", "layoutWidget", 0, 4),
    M(label_90, "QLabel", "layoutWidget", 1, 0),
    M(spinBrightnessK, "QSpinBox", "layoutWidget", 1, 1),
    M(label_24, "QLabel", "layoutWidget", 1, 2),
    M(sliderBrightnessK, "QSlider", "layoutWidget", 1, 3),
    M(label_31, "QLabel", "layoutWidget", 1, 4),
    M(label_91, "QLabel", "layoutWidget", 2, 0),
    M(spinContrastK, "QSpinBox", "layoutWidget", 2, 1),
    M(label_29, "QLabel", "layoutWidget", 2, 2),
    M(sliderContrastK, "QSlider", "layoutWidget", 2, 3),
    M(label_33, "QLabel", "layoutWidget", 2, 4),
    M(label_99, "QLabel", "layoutWidget", 3, 0),
    M(spinPreheatK, "QSpinBox", "layoutWidget", 3, 1),
    M(label_5, "QLabel", "layoutWidget", 3, 2),
    M(sliderPreheatK, "QSlider", "layoutWidget", 3, 3),
    M(label_36, "QLabel", "layoutWidget", 3, 4),
    M(label_98, "QLabel", "layoutWidget", 4, 0),
    M(spinIntensityK, "QSpinBox", "layoutWidget", 4, 1),
    M(lblKMin, "QLabel", "layoutWidget", 4, 2),
    M(sliderIntensityK, "QSlider", "layoutWidget", 4, 3),
    M(lblKMax, "QLabel", "layoutWidget", 4, 4),
    M(gridLayoutWidget_8, "QWidget", "frame_20", -1, -1),
    M(gridLayout_7, "QGridLayout", "gridLayoutWidget_8", -1, -1),
    M(label_102, "QLabel", "gridLayoutWidget_8", 0, 1),
    M(cmboMonoConversion, "QComboBox", "gridLayoutWidget_8", 0, 2),
    M(frame_19, "QFrame", "frame", -1, -1),
    M(lblOriginalK, "QLabel", "frame_19", -1, -1),
    M(lblPreviewK, "QLabel", "frame_19", -1, -1),
    M(label_81, "QLabel", "frame_19", -1, -1),
    M(label_84, "QLabel", "frame_19", -1, -1),
    M(btnRestoreDefautlsKopt, "QPushButton", "frame", -1, -1),
    M(frame_7, "QFrame", "frame", -1, -1),
    M(gridLayoutWidget_7, "QWidget", "frame_7", -1, -1),
    M(gridLayout_8, "QGridLayout", "gridLayoutWidget_7", -1, -1),
    M(label_4, "QLabel", "gridLayoutWidget_7", 0, 0),
    M(rdoMixed, "QRadioButton", "gridLayoutWidget_7", 0, 3),
    M(rdoBarcode, "QRadioButton", "gridLayoutWidget_7", 0, 2),
    M(rdoText, "QRadioButton", "gridLayoutWidget_7", 0, 1),
    M(label_87, "QLabel", "frame", -1, -1),
    M(OptimzationsTabPage2, "QWidget", "OptimzationsTab", -1, -1),
    M(frame1, "QFrame", "OptimzationsTabPage2", -1, -1),
    M(lblPreviewYMC, "QLabel", "frame1", -1, -1),
    M(spinBrightnessYMC, "QSpinBox", "frame1", -1, -1),
    M(label_47, "QLabel", "frame1", -1, -1),
    M(sliderContrastYMC, "QSlider", "frame1", -1, -1),
    M(spinContrastYMC, "QSpinBox", "frame1", -1, -1),
    M(label_49, "QLabel", "frame1", -1, -1),
    M(frame_2, "QFrame", "frame1", -1, -1),
    M(sliderBrightnessYMC, "QSlider", "frame_2", -1, -1),
    M(label_48, "QLabel", "frame_2", -1, -1),
    M(label_57, "QLabel", "frame_2", -1, -1),
    M(label_58, "QLabel", "frame_2", -1, -1),
    M(label_59, "QLabel", "frame_2", -1, -1),
    M(frame2, "QFrame", "frame1", -1, -1),
    M(layoutWidget1, "QWidget", "frame2", -1, -1),
    M(horizontalLayout, "QHBoxLayout", "layoutWidget1", -1, -1),
    M(rdoFilterNone, "QRadioButton", "layoutWidget1", 0, 0),
    M(rdoFilterLow, "QRadioButton", "layoutWidget1", 0, 1),
    M(rdoFilterNormal, "QRadioButton", "layoutWidget1", 0, 2),
    M(rdoFilterHigh, "QRadioButton", "layoutWidget1", 0, 3),
    M(label_82, "QLabel", "frame2", -1, -1),
    M(ymcIntensityFrame, "QFrame", "frame1", -1, -1),
    M(lblYMax, "QLabel", "ymcIntensityFrame", -1, -1),
    M(sliderCyan, "QSlider", "ymcIntensityFrame", -1, -1),
    M(lblYMin, "QLabel", "ymcIntensityFrame", -1, -1),
    M(lblCMin, "QLabel", "ymcIntensityFrame", -1, -1),
    M(chkYMCRatio, "QCheckBox", "ymcIntensityFrame", -1, -1),
    M(sliderYellow, "QSlider", "ymcIntensityFrame", -1, -1),
    M(sliderMagenta, "QSlider", "ymcIntensityFrame", -1, -1),
    M(spinMagenta, "QSpinBox", "ymcIntensityFrame", -1, -1),
    M(label_Yellow, "QLabel", "ymcIntensityFrame", -1, -1),
    M(lblMMin, "QLabel", "ymcIntensityFrame", -1, -1),
    M(lblMMax, "QLabel", "ymcIntensityFrame", -1, -1),
    M(spinCyan, "QSpinBox", "ymcIntensityFrame", -1, -1),
    M(label_Magenta, "QLabel", "ymcIntensityFrame", -1, -1),
    M(spinYellow, "QSpinBox", "ymcIntensityFrame", -1, -1),
    M(lblCMax, "QLabel", "ymcIntensityFrame", -1, -1),
    M(label_Cyan, "QLabel", "ymcIntensityFrame", -1, -1),
    M(label_83, "QLabel", "ymcIntensityFrame", -1, -1),
    M(label_KDye, "QLabel", "ymcIntensityFrame", -1, -1),
    M(spinKDye, "QSpinBox", "ymcIntensityFrame", -1, -1),
    M(lblKdMax, "QLabel", "ymcIntensityFrame", -1, -1),
    M(lblKdMin, "QLabel", "ymcIntensityFrame", -1, -1),
    M(sliderKDye, "QSlider", "ymcIntensityFrame", -1, -1),
    M(label_54, "QLabel", "frame1", -1, -1),
    M(label_55, "QLabel", "frame1", -1, -1),
    M(frame_3, "QFrame", "frame1", -1, -1),
    M(sliderPreheatYMC, "QSlider", "frame_3", -1, -1),
    M(spinPreheatYMC, "QSpinBox", "frame_3", -1, -1),
    M(label_56, "QLabel", "frame_3", -1, -1),
    M(label_42, "QLabel", "frame_3", -1, -1),
    M(label_43, "QLabel", "frame_3", -1, -1),
    M(label_88, "QLabel", "frame1", -1, -1),
    M(frame_5, "QFrame", "frame1", -1, -1),
    M(lblOriginalYMC, "QLabel", "frame_5", -1, -1),
    M(btnImgOptRestoreDefaultYMC, "QPushButton", "OptimzationsTabPage2", -1, -1),
    M(frame_13, "QFrame", "ImageOptimization", -1, -1),
    M(horizontalLayoutWidget, "QWidget", "frame_13", -1, -1),
    M(horizontalLayout_2, "QHBoxLayout", "horizontalLayoutWidget", -1, -1),
    M(radioYMCoptimize, "QRadioButton", "horizontalLayoutWidget", 0, 0),
    M(radioKOptimize, "QRadioButton", "horizontalLayoutWidget", 0, 1),
    M(frameSelectCardSide, "QFrame", "ImageOptimization", -1, -1),
    M(label_6, "QLabel", "frameSelectCardSide", -1, -1),
    M(cmboKPanelFrontorBack, "QComboBox", "frameSelectCardSide", -1, -1),
    M(AboutTabs, "QWidget", "tabWidget", -1, -1),
    M(lblAboutLogo, "QLabel", "AboutTabs", -1, -1),
    M(lblAbout, "QLabel", "AboutTabs", -1, -1),
    M(frame_12, "QFrame", "AboutTabs", -1, -1),
    M(gridLayoutWidget, "QWidget", "frame_12", -1, -1),
    M(gridLayout, "QGridLayout", "gridLayoutWidget", -1, -1),
    M(label_60, "QLabel", "gridLayoutWidget", 2, 0),
    M(lblCPUArch, "QLabel", "gridLayoutWidget", 0, 1),
    M(label_62, "QLabel", "gridLayoutWidget", 3, 0),
    M(label_19, "QLabel", "gridLayoutWidget", 0, 0),
    M(label_63, "QLabel", "gridLayoutWidget", 1, 0),
    M(lblBuildCPUArch, "QLabel", "gridLayoutWidget", 1, 1),
    M(lblKernelType, "QLabel", "gridLayoutWidget", 2, 1),
    M(lblKernelVersion, "QLabel", "gridLayoutWidget", 3, 1),
    M(btnApply, "QPushButton", "centralWidget", -1, -1),
    M(btnCancel, "QPushButton", "centralWidget", -1, -1),
    M(btnOK, "QPushButton", "centralWidget", -1, -1),
    M(imgHalvoLogo, "QLabel", "centralWidget", -1, -1),
    M(toolButton, "QToolButton", "centralWidget", -1, -1),
};
#undef M

// Pairs a member with its expected text. The name has to stand in kMembers too, because the test
// finds the object through that table.
struct Text {
    const char* name;
    // Read as UTF-8 and compared exactly, so leading and trailing blanks count: "  0" and "Color
    // Panel " keep theirs.
    const char* text;
};

// Every text the form sets on a widget or the action ("text" property), blanks kept.
const Text kTexts[] = {
    {"actionRefresh", "Refresh"},
    {"imgPrinterIcon", ""},
    {"label_92", "Device Information"},
    {"label_2", "Firmware Version:"},
    {"DriverVersionLabel", "NA"},
    {"PrinterSernLabel", "NA"},
    {"ModelNameLabel", "Dorvel"},
    {"label_20", "Printer Type:"},
    {"label_7", "Driver Version:"},
    {"MainBoardFWlABEL", "NA"},
    {"label_8", "Printer S/N:"},
    {"PrinterTypeLabel", "NA"},
    {"label", "Model:"},
    {"label_32", "Printer Status:"},
    {"PrinterStatusLabel", "NA"},
    {"IPAddressLabel", "x.x.x.x."},
    {"MACAddressLabel", "00-00-00-00-00"},
    {"label_34", "MAC Address:"},
    {"WirelessMACLabel", "NA"},
    {"label_28", "IP Address:"},
    {"label_22", "Wireless MAC:"},
    {"label_9", "Wireless IP:"},
    {"WirelessIPLabel", "NA"},
    {"label_61", "Contactless Smartcard:"},
    {"label_27", "Contact Smartcard:"},
    {"label_18", "Mag Encoder:"},
    {"lblMagEncoder", "NA"},
    {"lblContactSmartCardType", "NA"},
    {"lblContactlessSmartCardType", "NA"},
    {"label_65", "Printer usage"},
    {"label_44", "Total no of Cards printed:"},
    {"NoOfCardsPrintedLabel", "NA"},
    {"label_37", "Security"},
    {"DataSecurityPasswordLabel", "NA"},
    {"label_40", "Data Security Password:"},
    {"label_50", "Host Authentication:"},
    {"lblHostAuthantication", "NA"},
    {"lblPasskeyProtection", "NA"},
    {"label_46", "Passkey Protection:"},
    {"btnMediaInfo", "Media Info"},
    {"btnTools", "Tools"},
    {"label_75", "Card Options"},
    {"label_10", "Card Source"},
    {"label_11", "Card Destination"},
    {"label_12", "Image Size"},
    {"label_76", "Printing Options"},
    {"label_13", "Orientation"},
    {"label_14", "Print on both sides"},
    {"label_15", "Rotate 180"},
    {"label_17", "Print & Encode on same side"},
    {"lblFronttxtCaption", "Front"},
    {"lblBacktxtCaption", "Back"},
    {"imgFrontSide", ""},
    {"imgBackSide", ""},
    {"btnTestPrint", "Test Print"},
    {"label_79", "Ribbon Info and Options"},
    {"label_25", "Ribbon Type"},
    {"lblRibbonType", ""},
    {"label_26", "Ribbon Combination"},
    {"btnFrontKextract", "Front K extraction"},
    {"btnBackKextract", "Back K extraction"},
    {"btnFrontOv", "Front Overlay"},
    {"btnBackOv", "Back Overlay"},
    {"btnFrontPextract", "Front P Panel"},
    {"btnFrontSrExtract", "Front Silver Panel"},
    {"btnFrontHalfPanel", "Front Half Panel"},
    {"btnBackPextract", "Back P Panel"},
    {"btnBackSrExtract", "Back Silver Panel"},
    {"btnBackHalfPanel", "Back Half Panel"},
    {"btnCardSetupRestoreDefault", "Restore Defaults"},
    {"label_89", "Magnetic Encoding"},
    {"chkBoxDisableMagEncoding", "Disable Magnetic Encoding"},
    {"chkEncodeOnly", "Encode Only"},
    {"chkMagEncoderVerification", "Magnetic encoder verification ON"},
    {"lblCoercivity", "Coercivity"},
    {"MagEncoLabel", "Magnetic Encoding Type"},
    {"chkUseHexEncodeTrack", "Use Hex format to encode tracks"},
    {"imgMagEncode", ""},
    {"label_16", "Type"},
    {"label_21", "Bit density (bpi)"},
    {"label_23", "Character Size"},
    {"label_35", "LRC Parity"},
    {"label_93", "Start sentinel"},
    {"Track1StartSentinel", "%"},
    {"lblTrack1SentinelOffset", "Start sentinel offset(x0.001\")"},
    {"Track1SentinelOffset", "0"},
    {"lblTrack1EndSentinel", "End sentinel"},
    {"Track1EndSentinel", "?"},
    {"label_68", "Type"},
    {"label_67", "Bit density (bpi)"},
    {"label_69", "Character Size"},
    {"label_70", "LRC Parity"},
    {"label_66", "Start sentinel"},
    {"Track2StartSentinel", ";"},
    {"label_45", "Start sentinel offset(x0.001\")"},
    {"Track2SentinelOffset", "0"},
    {"label_64", "End sentinel"},
    {"Track2EndSentinel", "?"},
    {"label_77", "Type"},
    {"label_74", "Bit density (bpi)"},
    {"label_78", "Character Size"},
    {"label_80", "LRC Parity"},
    {"label_73", "Start sentinel"},
    {"Track3StartSentinel", ";"},
    {"label_71", "Start sentinel offset(x0.001\")"},
    {"Track3SentinelOffset", "0"},
    {"label_72", "End sentinel"},
    {"Track3EndSentinel", "?"},
    {"btnEncodingRestoreDefault", "Restore Defaults"},
    {"label_101", "Preview"},
    {"label_100", "Threshold"},
    {"label_3", "  0"},
    {"label_30", " 255"},
    {"label_90", "Brightness"},
    {"label_24", "-100"},
    {"label_31", "+100"},
    {"label_91", "Contrast"},
    {"label_29", "-100"},
    {"label_33", "+100"},
    {"label_99", "Preheat *"},
    {"label_5", "-50"},
    {"label_36", "+50"},
    {"label_98", "Intensity *"},
    {"lblKMin", " 80"},
    {"lblKMax", "120"},
    {"label_102", "Monochrome Conversions"},
    {"lblOriginalK", ""},
    {"lblPreviewK", ""},
    {"label_81", "Original"},
    {"label_84", "Preview"},
    {"btnRestoreDefautlsKopt", "Restore Defaults"},
    {"label_4", "Monochrome Conversion Optimize For"},
    {"rdoMixed", "Mixed"},
    {"rdoBarcode", "Barcode"},
    {"rdoText", "Text"},
    {"label_87", "(* - No effect on preview)"},
    {"lblPreviewYMC", ""},
    {"label_47", "Brightness"},
    {"label_49", "Contrast"},
    {"label_48", "+25"},
    {"label_57", "+25"},
    {"label_58", "-25"},
    {"label_59", "-25"},
    {"rdoFilterNone", "None"},
    {"rdoFilterLow", "Low"},
    {"rdoFilterNormal", "Normal"},
    {"rdoFilterHigh", "High"},
    {"label_82", "Sharpening Filter (No effect on preview)"},
    {"lblYMax", "120"},
    {"lblYMin", "80"},
    {"lblCMin", "80"},
    {"chkYMCRatio", "Maintain YMC Ratio"},
    {"label_Yellow", "Yellow"},
    {"lblMMin", "80"},
    {"lblMMax", "120"},
    {"label_Magenta", "Magenta"},
    {"lblCMax", "120"},
    {"label_Cyan", "Cyan"},
    {"label_83", "Intensity (No effect on preview)"},
    {"label_KDye", "K-Dye"},
    {"lblKdMax", "120"},
    {"lblKdMin", "80"},
    {"label_54", "Original"},
    {"label_55", "Preview"},
    {"label_56", "Preheat (No effect on preview)"},
    {"label_42", " -50"},
    {"label_43", "+50"},
    {"label_88", "Preview"},
    {"lblOriginalYMC", ""},
    {"btnImgOptRestoreDefaultYMC", "Restore Defaults"},
    {"radioYMCoptimize", "Color Panel "},
    {"radioKOptimize", "Black/Mono Panel"},
    {"label_6", "Select Card Side"},
    {"lblAboutLogo", ""},
    {"lblAbout", ""},
    {"label_60", "Kernel Type"},
    {"lblCPUArch", "64 Bit"},
    {"label_62", "Kernel Version"},
    {"label_19", "CPU Architecture"},
    {"label_63", "Build CPU Architecture"},
    {"lblBuildCPUArch", ""},
    {"lblKernelType", ""},
    {"lblKernelVersion", ""},
    {"btnApply", "Apply"},
    {"btnCancel", "Cancel"},
    {"btnOK", "OK"},
    {"imgHalvoLogo", ""},
    {"toolButton", "Help"},
};

// Expected Tab order, first to last. Each name occurs once and must be a widget in kMembers, since
// the focus test looks up both ends of every neighbouring pair. A widget added here also changes
// the count of 91 which that test asserts.
const std::vector<std::string> kFocusChain = {
    "tabWidget", "btnMediaInfo", "btnTools", "cmboCardSource", "cmboCardDestination", "cmboImageSize",
    "cmboOrientation", "cmboPrintOnBothSide", "cmboRotateImage", "cmboPrintnEncodeSameSide", "btnTestPrint",
    "cmboRibbonCombination", "btnFrontKextract", "btnBackKextract", "btnFrontOv", "btnBackOv", "btnFrontPextract",
    "btnBackPextract", "btnCardSetupRestoreDefault", "chkBoxDisableMagEncoding", "chkEncodeOnly",
    "chkMagEncoderVerification", "cmboMagCoercivity", "cmboMagType", "chkUseHexEncodeTrack", "TracktabWidget",
    "Track1CmbType", "Track1BitDensity", "Track1ChrSize", "Track1LRCParity", "Track1StartSentinel",
    "Track1SentinelOffset", "Track1EndSentinel", "Track2CmbType", "Track2BitDensity", "Track2ChrSize",
    "Track2LRCParity", "Track2StartSentinel", "Track2SentinelOffset", "Track2EndSentinel", "Track3CmbType",
    "Track3BitDensity", "Track3ChrSize", "Track3LRCParity", "Track3StartSentinel", "Track3SentinelOffset",
    "Track3EndSentinel", "btnEncodingRestoreDefault", "radioYMCoptimize", "radioKOptimize", "cmboKPanelFrontorBack",
    "rdoText", "rdoBarcode", "rdoMixed", "cmboMonoConversion", "spinThresholdK", "sliderThresholdK",
    "spinBrightnessK", "sliderBrightnessK", "spinContrastK", "sliderContrastK", "spinPreheatK", "sliderPreheatK",
    "spinIntensityK", "sliderIntensityK", "btnRestoreDefautlsKopt", "rdoFilterNone", "rdoFilterLow",
    "rdoFilterNormal", "rdoFilterHigh", "spinBrightnessYMC", "sliderBrightnessYMC", "spinContrastYMC",
    "sliderContrastYMC", "spinPreheatYMC", "sliderPreheatYMC", "chkYMCRatio", "spinYellow", "sliderYellow",
    "spinMagenta", "sliderMagenta", "spinCyan", "sliderCyan", "btnImgOptRestoreDefaultYMC", "btnOK", "btnCancel",
    "btnApply", "btnFrontHalfPanel", "btnBackHalfPanel", "btnFrontSrExtract", "btnBackSrExtract",
};

// Googletest builds a new fixture object for each test, so every test starts from an untouched
// form and may click, resize or retranslate it without affecting the next one.
class FormTest : public ::testing::Test {
protected:
    // Fills the window but does not show it. Tests that depend on laid-out pages, activation or
    // real mouse input show it themselves. A QApplication has to exist before the fixture is
    // built, because Qt aborts when a widget is created without one.
    void SetUp() override { ui.setupUi(&window); }

    // Finds the object through the table and the form's own pointer, not through findChild. The
    // lookup therefore still works when an object name is wrong, and the object name can be tested
    // as a separate fact.
    QObject* object(const std::string& name) const
    {
        // A linear search is enough for 318 rows. The comparison is by content, as name is a
        // std::string.
        for (const Member& m : kMembers)
            if (name == m.name)
                return m.get(ui);
        // ADD_FAILURE records the failure and lets the function go on, which a function returning
        // a value needs: the ASSERT macros return without a value and would not compile here.
        ADD_FAILURE() << "no member " << name;
        // Callers see null for an unknown name, after the failure has been recorded.
        return nullptr;
    }
    // Typed access by name. T may be any base of the real class: get<QAbstractButton> takes push,
    // check, radio and tool buttons, and get<QFrame> takes labels, because QLabel derives from
    // QFrame.
    template <class T>
    T* get(const std::string& name) const
    {
        // qobject_cast gives null for a wrong class and also for a null argument, so an unknown
        // name and a class mismatch both end in the check below.
        T* w = qobject_cast<T*>(object(name));
        // EXPECT and not ASSERT, again because the function returns a value. An unknown name is
        // thus reported twice, once by object and once here.
        EXPECT_NE(w, nullptr) << name;
        // Null after a recorded failure, otherwise the form's own widget, which the window keeps
        // owning.
        return w;
    }
    // The member names as a set, for telling the form's widgets from those that Qt creates inside
    // compound widgets.
    static std::set<std::string> names()
    {
        // Built anew on each call, so a caller with many lookups keeps the result in a local.
        std::set<std::string> s;
        for (const Member& m : kMembers)
            s.insert(m.name);
        return s;
    }
    // Brings the window to the state that key and mouse tests need: shown, and active so that it
    // can hold the keyboard focus.
    void showActive()
    {
        window.show();
        // Asks for activation right after show. Activation may still arrive later as an event,
        // hence the wait that follows.
        QApplication::setActiveWindow(&window);
        // Runs the event loop until the window is active or the wait times out. ASSERT is allowed
        // because this helper returns void, and its failure leaves this helper, not the test that
        // called it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Ancestor of all the form's objects in Qt's parent tree, so destroying the window destroys
    // them. It is a member and not a local of SetUp because they have to live as long as the test.
    QMainWindow window;
    // Holds plain pointers into the window's object tree and owns nothing. Declared after the
    // window, it goes away first.
    Ui::DvPrinterProperties ui;
};

// A parent as the form names it: Qt's own widgets in between (the stack of a tab widget) are skipped.
QString logicalParent(const QObject* o)
{
    // For DeviceInfoTab the direct parent is the stacked widget that QTabWidget creates, named
    // with the qt_ prefix. One step further up lies tabWidget, the name the table gives.
    QObject* p = o->parent();
    // The null test comes first because the climb can pass the topmost object, and objectName may
    // not be called on null.
    while (p != nullptr && p->objectName().startsWith(QLatin1String("qt_")))
        p = p->parent();
    // An object without a named parent yields an empty string, which no row of the table expects,
    // so the comparison fails there instead of crashing.
    return p != nullptr ? p->objectName() : QString();
}

// Walks the table once and checks each row against the live form: position in the class, name,
// exact class and parent.
TEST_F(FormTest, MembersStandInCreationOrderAndCarryTheirNames)
{
    // Checked at compile time, together with the size of Form below. Adding or removing a form
    // member breaks the build until the table and the counts of 318 in this test are changed with
    // it.
    static_assert(sizeof(kMembers) / sizeof(kMembers[0]) == 318, "318 objects");
    // Nothing but the 318 pointers: no member left out of the table.
    static_assert(sizeof(Form) == 318 * sizeof(void*), "one pointer per object");
    // Collects the names met so far. insert returns false in second for a name already present,
    // which exposes a doubled row.
    std::set<std::string> seen;
    // Offset of the previous row. 318 strictly rising offsets of pointers in an object of exactly
    // 318 pointers leave no slot uncovered, so the table is both complete and in declaration
    // order.
    std::size_t lastOffset = 0;
    for (std::size_t i = 0; i < 318; ++i) {
        const Member& m = kMembers[i];
        // Adds the member name to any failure in this pass; without it the failures of 318 passes
        // would look alike.
        SCOPED_TRACE(m.name);
        EXPECT_TRUE(seen.insert(m.name).second);
        // The first row has no predecessor, and its own offset is 0, the starting value of
        // lastOffset, so the strict comparison would fail on it.
        if (i > 0) {
            EXPECT_GT(m.offset, lastOffset);
        }
        lastOffset = m.offset;
        QObject* o = m.get(ui);
        // A fatal check, because the lines after it dereference the object.
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->objectName(), QString::fromLatin1(m.name));
        // EXPECT_STREQ compares characters. Comparing the two const char pointers would compare
        // addresses, which differ even for equal names.
        EXPECT_STREQ(o->metaObject()->className(), m.cls);
        // Covers layouts as well: the QObject parent of a top-level layout is the widget it is
        // installed on, and that is what the layout rows list.
        EXPECT_EQ(logicalParent(o), QString::fromLatin1(m.parent));
    }
    // The fixture's window had no name of its own, so setupUi gave it this one. FormWindowName
    // below covers a window that already has one.
    EXPECT_EQ(window.objectName(), QStringLiteral("DvPrinterProperties"));
    EXPECT_EQ(window.centralWidget(), ui.centralWidget);
}

// QObject appends a new child to the end of the parent's list, and raise moves a widget to the end
// of it. Where nothing is raised, the list therefore still shows the order of creation, which for
// siblings is also the stacking order from bottom to top.
TEST_F(FormTest, CreationOrderIsTheOrderOfSiblings)
{
    // Where the form raises nothing, a parent's widget children lie in creation order.
    for (const char* parent : {"DeviceInfoTab", "frame_6", "frame_19", "frame_20", "ymcIntensityFrame",
                               "frame_3", "frame_2", "frame2", "ImageOptimization", "AboutTabs"}) {
        SCOPED_TRACE(parent);
        // Taken from the table in its own order: the widgets with this parent that stand outside a
        // layout. Layout objects are left out because the other list holds widgets only. For
        // frame_2 this gives sliderBrightnessYMC, label_48, label_57, label_58, label_59.
        QStringList expected;
        for (const Member& m : kMembers)
            if (std::strcmp(m.parent, parent) == 0 && m.row < 0 && std::strcmp(m.cls, "QGridLayout") != 0 &&
                std::strcmp(m.cls, "QHBoxLayout") != 0)
                expected << QString::fromLatin1(m.name);
        // Read from the live parent, in the order of its child list.
        QStringList actual;
        for (QObject* c : object(parent)->children())
            if (c->isWidgetType() && !c->objectName().startsWith(QLatin1String("qt_")))
                actual << c->objectName();
        // Compares length and order at once, so a missing, extra or swapped sibling fails here.
        EXPECT_EQ(actual, expected);
    }
}

// One pass over the table does two jobs. Rows that are layouts have their host, spacing and
// margins checked; rows with a cell have their place checked. A layout row has row -1, so no row
// goes through both.
TEST_F(FormTest, LayoutsHoldTheirWidgetsAtTheirCells)
{
    for (const Member& m : kMembers) {
        // Null for the widgets and the action. The base class QLayout catches the grid layouts and
        // the two horizontal boxes alike.
        QLayout* layout = qobject_cast<QLayout*>(m.get(ui));
        if (layout != nullptr) {
            SCOPED_TRACE(m.name);
            // Alone in a plain layout widget, spacing 6 or (Card Setup grids) 0, no margins.
            QWidget* host = layout->parentWidget();
            // Fatal, because the host is dereferenced next.
            ASSERT_NE(host, nullptr);
            // Holds only for the layout installed on the widget itself. A nested layout would have
            // the same parentWidget but would not be what host->layout() returns.
            EXPECT_EQ(host->layout(), layout);
            EXPECT_STREQ(host->metaObject()->className(), "QWidget");
            // The anchors make the match exact: gridLayout_10, gridLayout_11 and gridLayout_12
            // match, while gridLayout_13 and gridLayout_14 do not and keep the spacing of 6.
            const bool cardSetup = QString::fromLatin1(m.name).contains(QRegularExpression("^gridLayout_1[012]$"));
            // For a grid, spacing() gives a value only when horizontal and vertical spacing are
            // equal and -1 otherwise, so one comparison covers both directions.
            EXPECT_EQ(layout->spacing(), cardSetup ? 0 : 6);
            EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
        }
        // Everything outside a layout ends here. Box layout rows use row 0 and so go on to the
        // place check.
        if (m.row < 0)
            continue;
        SCOPED_TRACE(m.name);
        QWidget* w = qobject_cast<QWidget*>(m.get(ui));
        ASSERT_NE(w, nullptr);
        // A layout makes its widgets children of its host, so the parent's layout is the one that
        // must hold this widget.
        QLayout* l = w->parentWidget()->layout();
        ASSERT_NE(l, nullptr);
        // indexOf gives -1 for a widget the layout does not hold. The fatal check below stops
        // before such an index is used to ask for a position.
        const int index = l->indexOf(w);
        ASSERT_GE(index, 0);
        if (auto* grid = qobject_cast<QGridLayout*>(l)) {
            // Left unset on purpose of the call: getItemPosition writes all four through the
            // pointers for a valid index, which has just been asserted.
            int row, column, rowSpan, columnSpan;
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            EXPECT_EQ(row, m.row);
            EXPECT_EQ(column, m.column);
            // The form merges no cells, so one row and one column describe a place completely.
            EXPECT_EQ(rowSpan, 1);
            EXPECT_EQ(columnSpan, 1);
        } else {
            // In a box layout the column is the position in the box. rdoFilterNormal, listed as 0,
            // 2, has to be the third item of horizontalLayout. The row carries no information
            // there.
            EXPECT_EQ(index, m.column);
        }
    }
}

// Checks in two directions: each listed text against the form, then each text-bearing widget of
// the form against the list.
TEST_F(FormTest, TextsKeepTheirBlanksAndSigns)
{
    // Names covered by the list, gathered in the first pass for the lookup in the second.
    std::set<std::string> textual;
    for (const Text& t : kTexts) {
        SCOPED_TRACE(t.name);
        QObject* o = object(t.name);
        ASSERT_NE(o, nullptr);
        // Goes through the "text" property because QLabel, QAbstractButton, QLineEdit and QAction
        // each have a text() of their own but no common base that declares it.
        EXPECT_EQ(o->property("text").toString(), QString::fromUtf8(t.text));
        textual.insert(t.name);
    }
    // Every label, button and line edit of the form is in the table.
    for (const Member& m : kMembers) {
        QObject* o = m.get(ui);
        // QAbstractButton stands for push, check, radio and tool buttons together. The action is
        // none of these three kinds, so this pass does not ask for it, although the list contains
        // it.
        if (qobject_cast<QLabel*>(o) || qobject_cast<QAbstractButton*>(o) || qobject_cast<QLineEdit*>(o)) {
            EXPECT_EQ(textual.count(m.name), 1u) << m.name;
        }
    }
    EXPECT_EQ(window.windowTitle(), QStringLiteral("TRVPrinterProperties"));
    // Shown as written: no buddy, so the ampersand makes no mnemonic.
    EXPECT_EQ(get<QLabel>("label_17")->buddy(), nullptr);
    // With AutoText the label decides from the content whether it is rich text. This caption holds
    // no tags, so it is drawn as plain text.
    EXPECT_EQ(get<QLabel>("label_17")->textFormat(), Qt::AutoText);
}

// Compares the pages by pointer, the captions by text and the page shown at the start, first for
// the two tab widgets and then for the stack that has no tabs.
TEST_F(FormTest, TabsInOrderWithTheirTexts)
{
    const struct {
        const char* tabs;
        // Page member and caption, in tab order.
        std::vector<std::pair<const char*, const char*>> pages;
        // Page in front once setupUi has run: the first for tabWidget, but index 2, Track 3, for
        // TracktabWidget.
        int current;
    } cases[] = {
        {"tabWidget",
         {{"DeviceInfoTab", "Device Info"}, {"CardSetupTab", "Card Setup"}, {"EncodingTabs", "Encoding"},
          {"ImageOptimization", "Image Optimization"}, {"AboutTabs", "About"}},
         0},
        {"TracktabWidget", {{"tab_track1", "Track 1"}, {"tab_track2", "Track 2"}, {"tab_track3", "Track 3"}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tabs);
        auto* tabs = get<QTabWidget>(c.tabs);
        // Fatal because the loop runs to the widget's count and uses the same index into pages. A
        // surplus tab would otherwise read past the end of the vector.
        ASSERT_EQ(tabs->count(), int(c.pages.size()));
        for (int i = 0; i < tabs->count(); ++i) {
            // Pointer identity: the tab must hold the very widget the form member points to, not
            // merely one of the same name.
            EXPECT_EQ(tabs->widget(i), object(c.pages[i].first));
            EXPECT_EQ(tabs->tabText(i), QString::fromLatin1(c.pages[i].second));
        }
        EXPECT_EQ(tabs->currentIndex(), c.current);
    }
    auto* tabs = ui.tabWidget;
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::North);
    EXPECT_EQ(tabs->tabShape(), QTabWidget::Rounded);
    // With no eliding and, as checked next, no scroll buttons, the tab bar can neither shorten the
    // captions nor scroll them.
    EXPECT_EQ(tabs->elideMode(), Qt::ElideNone);
    EXPECT_FALSE(tabs->usesScrollButtons());
    EXPECT_FALSE(tabs->documentMode());
    EXPECT_FALSE(tabs->tabsClosable());
    EXPECT_FALSE(tabs->isMovable());

    // The optimization pages sit in a plain QStackedWidget, which offers the user nothing to
    // switch pages with; a page changes only through a call. Page 0 holds the K controls, in step
    // with radioKOptimize being checked at the start.
    auto* stack = get<QStackedWidget>("OptimzationsTab");
    ASSERT_EQ(stack->count(), 2);
    EXPECT_EQ(stack->widget(0), ui.OptimzationsTabPage1);
    EXPECT_EQ(stack->widget(1), ui.OptimzationsTabPage2);
    EXPECT_EQ(stack->currentIndex(), 0);
}

// Each combo box is compared item by item, together with its starting choice. The order matters as
// well as the wording, because the starting choice is given as an index.
TEST_F(FormTest, ComboListsAndCurrentItems)
{
    const struct {
        const char* name;
        QStringList items;
        // -1 is what QComboBox reports when nothing is selected, which is the case for
        // cmboRibbonCombination, whose list starts empty.
        int current;
    } cases[] = {
        {"cmboCardSource", {"Manual Feed Slot", "Input Hopper", "Auto feed", "Already in printer"}, 0},
        {"cmboCardDestination", {"Output hopper", "Reject tray", "Leave in printer"}, 0},
        {"cmboImageSize",
         {"Default size (1006 * 640 Pixels)", "TRV Q1 Compatibility (1024 * 640 Pixels)",
          "TRV Q3 Compatibility (1024 * 648 Pixels)"},
         0},
        {"cmboOrientation", {"Landscape", "Portrait"}, 0},
        {"cmboPrintOnBothSide", {"No", "Yes"}, 1},
        {"cmboRotateImage", {"None", "Front", "Back", "Both"}, 0},
        {"cmboPrintnEncodeSameSide", {"No", "Yes"}, 0},
        {"cmboRibbonCombination", {}, -1},
        {"cmboMagCoercivity", {"Low", "High"}, 0},
        {"cmboMagType", {"ISO", "AAMVA", "BINARY", "CUSTOM"}, 0},
        {"Track1CmbType", {"ISO", "Custom", "Binary"}, 0},
        {"Track2CmbType", {"ISO", "Custom", "Binary"}, 0},
        {"Track3CmbType", {"ISO", "Custom", "Binary"}, 0},
        {"Track1BitDensity", {"75", "210"}, 0},
        {"Track2BitDensity", {"75", "210"}, 0},
        {"Track3BitDensity", {"75", "210"}, 0},
        {"Track1ChrSize", {"3", "4", "5", "6", "7"}, 0},
        {"Track2ChrSize", {"3", "4", "5", "6", "7"}, 0},
        {"Track3ChrSize", {"3", "4", "5", "6", "7"}, 0},
        {"Track1LRCParity", {"Odd", "Even"}, 0},
        {"Track2LRCParity", {"Odd", "Even"}, 0},
        {"Track3LRCParity", {"Odd", "Even"}, 0},
        {"cmboMonoConversion", {"Diffusion", "Halftone", "Threshold"}, 0},
        {"cmboKPanelFrontorBack", {"Front", "Back"}, 0},
    };
    // Counts the combo boxes of the form; the comparison adds 0 or 1 per member. The total of 24
    // has to equal the number of rows, so a combo box added to the form cannot go untested.
    int combos = 0;
    for (const Member& m : kMembers)
        combos += qobject_cast<QComboBox*>(m.get(ui)) != nullptr;
    EXPECT_EQ(combos, int(sizeof(cases) / sizeof(cases[0])));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* combo = get<QComboBox>(c.name);
        QStringList items;
        // An empty list skips the loop and leaves items empty, which is what the row for
        // cmboRibbonCombination expects.
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(combo->currentIndex(), c.current);
        EXPECT_FALSE(combo->isEditable());
    }
    // These three set their own popup limit; QComboBox shows at most 10 rows unless told
    // otherwise.
    EXPECT_EQ(get<QComboBox>("cmboImageSize")->maxVisibleItems(), 28);
    EXPECT_EQ(get<QComboBox>("cmboRotateImage")->maxVisibleItems(), 28);
    EXPECT_EQ(get<QComboBox>("cmboPrintnEncodeSameSide")->maxVisibleItems(), 28);
}

TEST_F(FormTest, RangesAndValues)
{
    // Spin boxes and sliders: minimum, maximum, value, page step.
    const struct {
        // Every widget has its own row, because a spin box and the slider beside it need not
        // agree: the K threshold starts at 128 in the spin box and at 125 on the slider.
        const char* name;
        // pageStep is read for sliders only. QSpinBox has no such property, so the 10 in the spin
        // box rows is never compared.
        int min, max, value, pageStep;
    } cases[] = {
        {"spinThresholdK", 0, 255, 128, 10},     {"sliderThresholdK", 0, 255, 125, 10},
        {"spinBrightnessK", -100, 100, 0, 10},   {"sliderBrightnessK", -100, 100, 0, 10},
        {"spinContrastK", -100, 100, 0, 10},     {"sliderContrastK", -100, 100, 0, 10},
        {"spinPreheatK", 0, 99, 0, 10},          {"sliderPreheatK", -50, 50, 0, 10},
        {"spinIntensityK", 80, 120, 100, 10},    {"sliderIntensityK", 80, 120, 100, 10},
        {"spinBrightnessYMC", -25, 25, 0, 10},   {"sliderBrightnessYMC", -25, 25, 0, 1},
        {"spinContrastYMC", -25, 25, 0, 10},     {"sliderContrastYMC", -25, 25, 0, 10},
        {"spinPreheatYMC", -50, 50, 0, 10},      {"sliderPreheatYMC", -50, 50, 0, 1},
        {"spinYellow", 80, 120, 100, 10},        {"sliderYellow", 80, 120, 100, 10},
        {"spinMagenta", 80, 120, 100, 10},       {"sliderMagenta", 80, 120, 100, 10},
        {"spinCyan", 80, 120, 100, 10},          {"sliderCyan", 80, 120, 100, 10},
        {"spinKDye", 80, 120, 100, 10},          {"sliderKDye", 80, 120, 100, 10},
    };
    // Counts the spin boxes and sliders, 12 of each, against the 24 rows, so a new ranged widget
    // needs a row here.
    int ranged = 0;
    for (const Member& m : kMembers)
        ranged += qobject_cast<QSpinBox*>(m.get(ui)) != nullptr || qobject_cast<QSlider*>(m.get(ui)) != nullptr;
    EXPECT_EQ(ranged, int(sizeof(cases) / sizeof(cases[0])));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QObject* o = object(c.name);
        // Spin boxes and sliders share no base class with a range, hence two branches with the
        // same checks written out.
        if (auto* spin = qobject_cast<QSpinBox*>(o)) {
            EXPECT_EQ(spin->minimum(), c.min);
            EXPECT_EQ(spin->maximum(), c.max);
            EXPECT_EQ(spin->value(), c.value);
            EXPECT_EQ(spin->singleStep(), 1);
        } else if (auto* slider = qobject_cast<QSlider*>(o)) {
            EXPECT_EQ(slider->minimum(), c.min);
            EXPECT_EQ(slider->maximum(), c.max);
            EXPECT_EQ(slider->value(), c.value);
            // sliderPosition can differ from value while a handle is dragged with tracking off. At
            // rest the two must agree.
            EXPECT_EQ(slider->sliderPosition(), c.value);
            EXPECT_EQ(slider->pageStep(), c.pageStep);
            EXPECT_EQ(slider->singleStep(), 1);
            EXPECT_EQ(slider->orientation(), Qt::Horizontal);
            EXPECT_EQ(slider->tickPosition(), QSlider::NoTicks);
        } else {
            // Also reached when object returned null, since both casts then give null.
            ADD_FAILURE() << "not a spin box or slider";
        }
    }
}

// Covers the nine line edits for sentinels and their offsets: the starting text, then the limit of
// one character under typing and under setText.
TEST_F(FormTest, SentinelEditsTakeOneCharacter)
{
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"Track1StartSentinel", "%"},  {"Track1SentinelOffset", "0"}, {"Track1EndSentinel", "?"},
        {"Track2StartSentinel", ";"},  {"Track2SentinelOffset", "0"}, {"Track2EndSentinel", "?"},
        {"Track3StartSentinel", ";"},  {"Track3SentinelOffset", "0"}, {"Track3EndSentinel", "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* edit = get<QLineEdit>(c.name);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.text));
        // The single character is enforced by length alone. The next two checks show that no
        // validator and no input mask take part, so any character is accepted.
        EXPECT_EQ(edit->maxLength(), 1);
        EXPECT_EQ(edit->validator(), nullptr);
        EXPECT_TRUE(edit->inputMask().isEmpty());
        // The key events go straight to the edit, so it needs neither focus nor a shown window.
        QTest::keyClicks(edit, "7");  // full already
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.text));
        // setText cuts to maxLength instead of refusing, so "ABC" leaves "A".
        edit->setText("ABC");
        EXPECT_EQ(edit->text(), QStringLiteral("A"));
        // Makes room first; with a character still in place, both keys would be dropped as above.
        edit->clear();
        QTest::keyClicks(edit, "xy");  // a letter is taken, the second character is not
        EXPECT_EQ(edit->text(), QStringLiteral("x"));
    }
}

// Three independent starting states: checked, enabled and hidden. The first uses its own list, the
// other two go over every widget and name just the exceptions.
TEST_F(FormTest, CheckedEnabledAndShownStates)
{
    const struct {
        const char* name;
        // rdoText, rdoBarcode and rdoMixed all start unchecked. An exclusive group may begin that
        // way and has one checked member from the first click on.
        bool checked;
    } checks[] = {
        {"chkBoxDisableMagEncoding", false}, {"chkEncodeOnly", false}, {"chkMagEncoderVerification", true},
        {"chkUseHexEncodeTrack", false},     {"chkYMCRatio", true},    {"radioYMCoptimize", false},
        {"radioKOptimize", true},            {"rdoText", false},       {"rdoBarcode", false},
        {"rdoMixed", false},                 {"rdoFilterNone", false}, {"rdoFilterLow", false},
        {"rdoFilterNormal", true},           {"rdoFilterHigh", false},
    };
    for (const auto& c : checks) {
        SCOPED_TRACE(c.name);
        auto* button = get<QAbstractButton>(c.name);
        // Fatal conditions aside, this confirms that the button can hold a state at all; a plain
        // push button would report unchecked for ever.
        EXPECT_TRUE(button->isCheckable());
        EXPECT_EQ(button->isChecked(), c.checked);
    }
    EXPECT_FALSE(get<QCheckBox>("chkMagEncoderVerification")->isTristate());

    // isEnabled is false for a widget whose parent is disabled too. All children of a disabled
    // container would therefore have to be listed here as well.
    const std::set<std::string> disabled = {"btnApply", "cmboPrintnEncodeSameSide", "label_KDye", "spinKDye",
                                            "lblKdMin", "sliderKDye", "lblKdMax"};
    // Hidden only by their stacks: every page but the first of each.
    const std::set<std::string> hidden = {"CardSetupTab", "EncodingTabs", "ImageOptimization", "AboutTabs",
                                          "tab_track1", "tab_track2", "OptimzationsTabPage2"};
    for (const Member& m : kMembers) {
        auto* w = qobject_cast<QWidget*>(m.get(ui));
        // The action and the layouts are not widgets and have neither state to compare.
        if (w == nullptr)
            continue;
        SCOPED_TRACE(m.name);
        EXPECT_EQ(w->isEnabled(), disabled.count(m.name) == 0);
        // isHidden tells whether the widget itself was hidden, whatever its parents do. isVisible
        // would be false for all of them, because the window is not shown in this test.
        // TracktabWidget starts on its third page, so tab_track1 and tab_track2 are its hidden
        // ones.
        EXPECT_EQ(w->isHidden(), hidden.count(m.name) == 1);
    }
}

// Clicks each radio button in turn and expects exactly that one to be checked within its group.
TEST_F(FormTest, RadioButtonsFormExclusiveGroups)
{
    // Groups as the user sees them. Qt makes radio buttons exclusive among those with the same
    // parent, so each group needs a parent of its own.
    const std::vector<std::vector<const char*>> groups = {
        {"rdoText", "rdoBarcode", "rdoMixed"},
        {"rdoFilterNone", "rdoFilterLow", "rdoFilterNormal", "rdoFilterHigh"},
        {"radioYMCoptimize", "radioKOptimize"},
    };
    for (const auto& group : groups) {
        // Taken from the first button; the others are compared with it below.
        QWidget* host = get<QWidget>(group.front())->parentWidget();
        for (const char* pick : group) {
            SCOPED_TRACE(pick);
            // click() needs an enabled button but not a visible one, so this works while the
            // window and the optimization pages are hidden.
            get<QAbstractButton>(pick)->click();
            for (const char* other : group) {
                auto* button = get<QAbstractButton>(other);
                // A button moved to another parent would drop out of the automatic exclusion and
                // could stay checked beside the rest.
                EXPECT_EQ(button->parentWidget(), host);
                // strcmp and not ==, since equal string literals need not share an address.
                EXPECT_EQ(button->isChecked(), std::strcmp(pick, other) == 0) << other;
            }
        }
    }
}

// Checks the chain in three ways: the listed widgets come in order, no foreign tab stop lies
// between two neighbours, and a real Tab key makes the first step.
TEST_F(FormTest, FocusChainFollowsTheListAndTabLeavesTheTabWidget)
{
    // The listed widgets come in list order; the others stay where they were made.
    const std::set<std::string> listed(kFocusChain.begin(), kFocusChain.end());
    // The set drops duplicates, so a name written twice shows up as a smaller count.
    ASSERT_EQ(listed.size(), 91u);
    std::vector<std::string> walked;
    QWidget* w = ui.tabWidget;
    // The focus chain is a ring of all the window's widgets, labels and Qt's inner parts included,
    // so only listed names are recorded. The step limit ends the walk when a listed widget is not
    // in the ring; without it the loop would circle for ever. The walk starts at tabWidget, the
    // first name in the list.
    for (int steps = 0; steps < 5000 && walked.size() < kFocusChain.size(); ++steps, w = w->nextInFocusChain())
        if (listed.count(w->objectName().toStdString()) && (walked.empty() || walked.back() != w->objectName().toStdString()))
            walked.push_back(w->objectName().toStdString());
    // A walk cut off by the limit gives a shorter list and fails here as well.
    EXPECT_EQ(walked, kFocusChain);
    EXPECT_EQ(walked.back(), "btnBackSrExtract");

    // Between two neighbours of the list lies no other widget of the form that takes Tab
    // focus, only pieces of a compound widget and, after tabWidget, the pages it holds.
    const std::set<std::string> members = names();
    // Takes the 90 neighbouring pairs. Writing i + 1 on the left avoids subtracting from an
    // unsigned size.
    for (std::size_t i = 0; i + 1 < kFocusChain.size(); ++i) {
        QWidget* from = get<QWidget>(kFocusChain[i]);
        QWidget* to = get<QWidget>(kFocusChain[i + 1]);
        QWidget* next = from->nextInFocusChain();
        // Stops at the expected neighbour, or back at the start after a full turn. In the second
        // case the check after the loop fails and the test does not hang.
        while (next != to && next != from) {
            const bool member = members.count(next->objectName().toStdString()) > 0;
            // Three conditions make a widget an intruder: it is a member of the form, its focus
            // policy includes Tab, and it does not lie inside from. Labels pass by policy and Qt's
            // inner widgets by name. The pages and their contents count as inside tabWidget.
            if (member && (next->focusPolicy() & Qt::TabFocus) && !from->isAncestorOf(next))
                ADD_FAILURE() << next->objectName().toStdString() << " between " << kFocusChain[i] << " and "
                              << kFocusChain[i + 1];
            next = next->nextInFocusChain();
        }
        EXPECT_EQ(next, to) << kFocusChain[i];
    }

    // Tab skips hidden and disabled widgets, so only the first step is checked by key.
    showActive();
    // Needs the active window from showActive, because a widget in an inactive window does not get
    // the application's focus.
    ui.tabWidget->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(ui.tabWidget->hasFocus());
    // QTabWidget hands its focus to its tab bar through a focus proxy. The key must therefore go
    // to the widget that really holds the focus, not to tabWidget itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Device Info is the page in front, so its first button is the next stop the user can reach.
    EXPECT_EQ(QApplication::focusWidget(), ui.btnMediaInfo);
}

// raise moves a widget to the end of its parent's child list, so that list read from the front
// gives the stacking from bottom to top. These three parents are stacked otherwise than created:
// CardSetupTab is created as frame_10, frame_11, frameRibbonInfo, but is stacked starting with
// frameRibbonInfo.
TEST_F(FormTest, StackingFollowsTheRaiseLists)
{
    const struct {
        const char* parent;
        QStringList bottomToTop;
    } cases[] = {
        {"CardSetupTab",
         {"frameRibbonInfo", "frame_11", "frame_10", "btnCardSetupRestoreDefault", "btnFrontPextract",
          "btnBackPextract", "btnBackSrExtract", "btnFrontSrExtract", "btnFrontHalfPanel", "btnBackHalfPanel"}},
        {"EncodingTabs", {"frame_14", "btnEncodingRestoreDefault", "frameCustomEncoding"}},
        {"frame1",
         {"frame2", "frame_2", "frame_5", "sliderContrastYMC", "frame_3", "spinBrightnessYMC", "label_47",
          "spinContrastYMC", "label_49", "ymcIntensityFrame", "label_54", "lblPreviewYMC", "label_55",
          "label_88"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parent);
        QStringList actual;
        // Non-widget children have no place in the stacking and are skipped.
        for (QObject* child : object(c.parent)->children())
            if (child->isWidgetType())
                actual << child->objectName();
        EXPECT_EQ(actual, c.bottomToTop);
    }
}

// On each side three buttons share one rectangle, so the stacking order decides which of them the
// user can click. The test proves it with real hit testing and a real mouse click.
TEST_F(FormTest, SpecialPanelPlacesShowTheHalfPanelButton)
{
    const struct {
        // In the coordinates of CardSetupTab, the parent of the buttons.
        QRect place;
        std::vector<const char*> buttons;  // bottom to top; the last one is the one reached
    } places[] = {
        {{13, 390, 143, 32}, {"btnFrontPextract", "btnFrontSrExtract", "btnFrontHalfPanel"}},
        {{162, 390, 144, 32}, {"btnBackPextract", "btnBackSrExtract", "btnBackHalfPanel"}},
    };
    // childAt finds visible widgets only, and windowHandle is null until the window has been
    // created on the platform; showing it settles both.
    showActive();
    // Index 1 is Card Setup. The page is hidden until selected, and its buttons could not be hit
    // before.
    ui.tabWidget->setCurrentIndex(1);
    for (const auto& p : places) {
        // QSignalSpy can be neither copied nor moved, so the vector holds pointers and can grow
        // without disturbing a spy that is already connected.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const char* name : p.buttons) {
            SCOPED_TRACE(name);
            auto* button = get<QPushButton>(name);
            EXPECT_EQ(button->geometry(), p.place);
            EXPECT_EQ(button->parentWidget(), ui.CardSetupTab);
            // Connected before the click below, as a spy records nothing from before its creation.
            spies.push_back(std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
        }
        // The centre of the front rectangle is (84, 405): x runs from 13 to 155 and y from 390 to
        // 421, halves rounded down. mapTo turns it into window coordinates, which childAt and the
        // click both expect.
        const QPoint centre = ui.CardSetupTab->mapTo(&window, p.place.center());
        // childAt returns the topmost child at the point, so this checks the stacking without any
        // event.
        EXPECT_EQ(window.childAt(centre), get<QWidget>(p.buttons.back()));
        // Sent to the window, not to a button, so that Qt itself picks the receiver. A click sent
        // straight to a button would reach it even when it is covered.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
        // The last spy must have one click and the two covered buttons none.
        for (std::size_t i = 0; i < spies.size(); ++i)
            EXPECT_EQ(spies[i]->count(), i + 1 == spies.size() ? 1 : 0) << p.buttons[i];
    }
}

// Reads geometry and limits as setupUi leaves them, with the window never shown. Rows give a
// geometry only where it is settled at that stage.
TEST_F(FormTest, GeometryAndSizeLimits)
{
    const struct {
        const char* name;
        // A default QRect counts as empty, so {} in a row leaves the position unchecked.
        QRect geometry;  // empty: left to the layout
        // A default QSize is -1 by -1 and counts as empty too. A limit in one direction is written
        // with QWIDGETSIZE_MAX in the other.
        QSize maximum;   // empty: unbounded
    } cases[] = {
        {"tabWidget", {10, 6, 621, 561}, {631, 561}},
        {"imgPrinterIcon", {512, 238, 101, 81}, {}},
        {"lblAboutLogo", {258, 10, 101, 141}, {}},
        // Two lines high: the caption wraps beside the widest addresses.
        {"label_61", {}, {137, 36}},
        {"frame_10", {3, 3, 611, 111}, {611, 125}},
        {"frame_11", {}, {611, 141}},
        {"frameRibbonInfo", {}, {611, 155}},
        {"label_10", {}, {QWIDGETSIZE_MAX, 25}},
        {"label_11", {}, {QWIDGETSIZE_MAX, 25}},
        {"label_12", {}, {QWIDGETSIZE_MAX, 25}},
        {"cmboCardSource", {}, {QWIDGETSIZE_MAX, 25}},
        {"cmboCardDestination", {}, {QWIDGETSIZE_MAX, 25}},
        {"cmboImageSize", {}, {QWIDGETSIZE_MAX, 25}},
        {"label_25", {}, {90, 18}},
        {"label_26", {}, {161, 31}},
        {"lblRibbonType", {}, {QWIDGETSIZE_MAX, 21}},
        {"cmboRibbonCombination", {}, {QWIDGETSIZE_MAX, 25}},
        {"btnFrontKextract", {}, {}},
        {"btnBackKextract", {}, {}},
        {"btnBackOv", {}, {}},
        {"btnFrontOv", {}, {QWIDGETSIZE_MAX, 122}},
        {"imgFrontSide", {426, 22, 91, 81}, {}},
        {"imgBackSide", {517, 22, 91, 81}, {}},
        {"btnCardSetupRestoreDefault", {465, 493, 140, 27}, {}},
        {"frame_14", {}, {521, 220}},
        {"MagEncodeGroupBox", {}, {361, 185}},
        {"cmboMagCoercivity", {}, {QWIDGETSIZE_MAX, 25}},
        {"cmboMagType", {}, {QWIDGETSIZE_MAX, 25}},
        {"imgMagEncode", {385, 70, 111, 71}, {}},
        {"btnEncodingRestoreDefault", {375, 493, 140, 27}, {}},
        {"OptimzationsTab", {8, 29, 511, 501}, {}},
        {"frame_20", {5, 240, 491, 211}, {491, 211}},
        {"lblOriginalK", {40, 3, 170, 170}, {170, 170}},
        {"lblPreviewK", {280, 3, 170, 170}, {170, 170}},
        {"lblOriginalYMC", {55, 2, 150, 150}, {150, 150}},
        {"lblPreviewYMC", {300, 20, 150, 150}, {150, 150}},
        {"cmboMonoConversion", {}, {QWIDGETSIZE_MAX, 25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* w = get<QWidget>(c.name);
        // A widget in a layout gets its final place only when the layout runs, so there is nothing
        // fixed to compare yet.
        if (!c.geometry.isEmpty()) {
            EXPECT_EQ(w->geometry(), c.geometry);
        }
        // QWIDGETSIZE_MAX is Qt's own value for no limit, so a row without a maximum also proves
        // that none was set.
        EXPECT_EQ(w->maximumSize(), c.maximum.isEmpty() ? QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX) : c.maximum);
    }
    // Grid G: fixed height, at most 20 high; captions preferred, spin boxes minimum, sliders expanding.
    for (int i = 0; i < ui.gridLayout_5->count(); ++i) {
        // Every item of this grid holds a widget, as the table lists 25 widgets for it; an item
        // with a spacer or a nested layout would give null here.
        QWidget* w = ui.gridLayout_5->itemAt(i)->widget();
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_EQ(w->maximumHeight(), 20);
        EXPECT_EQ(w->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        // Chooses the expected policy from the class: sliders take up the spare width, spin boxes
        // do not go below their size hint, and what remains are the labels.
        const QSizePolicy::Policy h = qobject_cast<QSlider*>(w)    ? QSizePolicy::Expanding
                                      : qobject_cast<QSpinBox*>(w) ? QSizePolicy::Minimum
                                                                   : QSizePolicy::Preferred;
        EXPECT_EQ(w->sizePolicy().horizontalPolicy(), h);
    }
    // Five rows of caption, spin box, lower bound, slider and upper bound. It also guards the loop
    // above, which would pass over an emptied grid without a single check.
    EXPECT_EQ(ui.gridLayout_5->count(), 25);
}

// The widened pages use their width evenly: Card Setup's frames are of one
// width with the same margin on either side, and the ribbon frame's fields
// and panel buttons fill it as the card options fill theirs, the buttons of
// one width with the second row under the first; Device Info's lower panels and
// the printer picture end where the panel above does, and the About logo
// stands at the top centre with the text and panel centred under it.
TEST_F(FormTest, WidenedPagesLaidOutEvenly)
{
    // Showing without activating is enough here: positions are read, and no key or mouse input is
    // sent.
    window.show();
    QApplication::processEvents();
    // Pages are laid out when shown; every page is as wide as the first.
    const int page = ui.tabWidget->currentWidget()->width();
    // Compares each frame with frame_10, itself included, so it also checks that frame_10 has
    // equal margins.
    for (QFrame* frame : {ui.frame_10, ui.frame_11, ui.frameRibbonInfo}) {
        SCOPED_TRACE(frame->objectName().toStdString());
        EXPECT_EQ(frame->x(), ui.frame_10->x());
        EXPECT_EQ(frame->width(), ui.frame_10->width());
        // QRect::right() is the last pixel inside, left + width - 1, hence the extra 1. frame_10
        // has x 3 and width 611, so right is 613, and a page 617 wide leaves 617 - 613 - 1 = 3,
        // the same as on the left.
        EXPECT_EQ(page - frame->geometry().right() - 1, frame->x());
    }
    // The button starts at 465 and is 140 wide, so its right is 604, which is 613 - 9.
    EXPECT_EQ(ui.btnCardSetupRestoreDefault->geometry().right(), ui.frame_10->geometry().right() - 9);
    // In the coordinates of frame_11, the label's parent: 517 + 91 - 1 = 607, and 611 - 4 = 607.
    EXPECT_EQ(ui.imgBackSide->geometry().right(), ui.frame_11->width() - 4);

    // In the page's coordinates: where the card options' grid begins and ends.
    ui.tabWidget->setCurrentWidget(ui.CardSetupTab);
    // The page is laid out only once it is in front, so events must run again before its widgets
    // are measured.
    QApplication::processEvents();
    // Gives a widget's rectangle in page coordinates. The fields compared below have different
    // parents, so their own geometry() values have different origins. It works for descendants of
    // CardSetupTab only, as mapTo requires an ancestor.
    auto onPage = [this](QWidget* w) { return QRect(w->mapTo(ui.CardSetupTab, QPoint(0, 0)), w->size()); };
    // The host widget of the card options' grid; its left and right edges are the measure for the
    // ribbon frame below.
    const QRect options = onPage(ui.gridLayoutWidget_10);
    EXPECT_EQ(onPage(ui.cmboCardSource).right(), options.right());
    // In column order, so row[0] is the leftmost button and row[3] the rightmost.
    QPushButton* const row[] = {ui.btnFrontKextract, ui.btnBackKextract, ui.btnFrontOv, ui.btnBackOv};
    // A layout gives no room to a hidden widget, so all four have to be shown for the widths to be
    // the shared ones.
    for (QPushButton* b : row)
        b->show();
    // Lays the row out at once instead of waiting for a posted layout event.
    ui.gridLayout_13->activate();
    // The casts give the braced list one element type; a QLabel* and a QComboBox* side by side
    // would not let it be deduced.
    for (QWidget* w : {static_cast<QWidget*>(ui.lblRibbonType), static_cast<QWidget*>(ui.cmboRibbonCombination)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_EQ(onPage(w).right(), options.right());
    }
    // The first button's left edge and the last one's right edge together show that the row fills
    // the whole width.
    EXPECT_EQ(onPage(row[0]).left(), options.left());
    EXPECT_EQ(onPage(row[3]).right(), options.right());
    for (QPushButton* b : row) {
        SCOPED_TRACE(b->objectName().toStdString());
        // The row's width does not divide by four: a pixel more for one.
        EXPECT_LE(std::abs(b->width() - row[0]->width()), 1);
        // All four share one parent, so the plain y values can be compared without mapping.
        EXPECT_EQ(b->y(), row[0]->y());
    }
    // The special panels' buttons stand under the first two.
    for (QPushButton* b : {ui.btnFrontPextract, ui.btnFrontSrExtract, ui.btnFrontHalfPanel}) {
        SCOPED_TRACE(b->objectName().toStdString());
        // These buttons are direct children of the page, so their x is already in page
        // coordinates, while the row button needs mapping.
        EXPECT_EQ(b->x(), onPage(row[0]).x());
        EXPECT_EQ(b->width(), row[0]->width());
    }
    for (QPushButton* b : {ui.btnBackPextract, ui.btnBackSrExtract, ui.btnBackHalfPanel}) {
        SCOPED_TRACE(b->objectName().toStdString());
        // The second column starts after the first one and the spacing of gridLayout_13: 13 + 143
        // + 6 = 162. Its width of 144 is compared with row[1] and not with row[0], because the two
        // may differ by the odd pixel.
        EXPECT_EQ(b->x(), onPage(row[1]).x());
        EXPECT_EQ(b->width(), row[1]->width());
    }

    // The right edge of the upper panel on Device Info. The picture starts at 512 and is 101 wide,
    // so both end at 612.
    const int right = ui.frame_6->geometry().right();
    EXPECT_EQ(ui.imgPrinterIcon->geometry().right(), right);
    EXPECT_EQ(ui.frame_8->width(), ui.frame_9->width());
    // Free pixels between the two rectangles; the 1 again makes up for right() being the last
    // pixel inside. With the picture at 512, frame_8 has to end at 501.
    EXPECT_EQ(ui.imgPrinterIcon->x() - ui.frame_8->geometry().right() - 1, 10);

    // Centred means equal room on the left and the right. The logo starts at 258 and ends at 358,
    // which leaves 617 - 358 - 1 = 258.
    for (QWidget* w : {static_cast<QWidget*>(ui.lblAboutLogo), static_cast<QWidget*>(ui.lblAbout),
                       static_cast<QWidget*>(ui.frame_12)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        // One pixel of difference is allowed, because an odd remainder cannot be split into two
        // equal margins.
        EXPECT_LE(std::abs(w->x() - (page - w->geometry().right() - 1)), 1);
    }
    EXPECT_LT(ui.lblAboutLogo->y(), ui.lblAbout->y());
}

// Window-wide properties, the tool button's setup and the order of the bottom row, all read
// without showing the window.
TEST_F(FormTest, WindowFrame)
{
    EXPECT_EQ(window.size(), QSize(639, 619));
    // Barely larger than the starting size, so the user can widen the window by 11 pixels and
    // heighten it by 1.
    EXPECT_EQ(window.maximumSize(), QSize(650, 620));
    EXPECT_EQ(window.windowModality(), Qt::WindowModal);
    EXPECT_EQ(window.contextMenuPolicy(), Qt::NoContextMenu);
    // family() returns the name that was asked for, not the font found for it, so the check holds
    // on a machine without this font.
    EXPECT_EQ(window.font().family(), QStringLiteral("Bitstream Charter"));
    EXPECT_EQ(window.font().pointSize(), 9);
    EXPECT_EQ(ui.actionRefresh->parent(), &window);
    // No widget has been given the action, so it appears in no menu or tool bar.
    EXPECT_TRUE(ui.actionRefresh->associatedWidgets().isEmpty() ||
                ui.actionRefresh->associatedWidgets() == QList<QWidget*>{});
    // menuWidget only looks, whereas menuBar() would create an empty menu bar when there is none
    // and so change the window under test.
    EXPECT_EQ(window.menuWidget(), nullptr);
    // Without a layout here, the tab widget and the bottom row keep their fixed places when the
    // window changes size. TabWidgetHeldWithinItsBounds relies on this.
    EXPECT_EQ(ui.centralWidget->layout(), nullptr);
    EXPECT_EQ(ui.toolButton->popupMode(), QToolButton::DelayedPopup);
    EXPECT_EQ(ui.toolButton->toolButtonStyle(), Qt::ToolButtonTextOnly);
    EXPECT_EQ(ui.toolButton->arrowType(), Qt::NoArrow);
    // With no menu attached, the popup mode checked above has no visible effect until one is set.
    EXPECT_EQ(ui.toolButton->menu(), nullptr);

    // The bottom row, right to left: Apply, Cancel, OK, then Help and the logo.
    EXPECT_LT(ui.btnCancel->geometry().right(), ui.btnApply->geometry().left());
    // right() of one less than left() of the next proves both the order and that the two do not
    // overlap.
    EXPECT_LT(ui.btnOK->geometry().right(), ui.btnCancel->geometry().left());
    EXPECT_LT(ui.toolButton->geometry().right(), ui.btnOK->geometry().left());
    EXPECT_LT(ui.imgHalvoLogo->geometry().right(), ui.toolButton->geometry().left());
    // The whole bottom row must clear the tab widget, which ends at y 566: 6 + 561 - 1.
    EXPECT_GT(ui.btnApply->geometry().top(), ui.tabWidget->geometry().bottom());
    EXPECT_LE(ui.btnApply->geometry().right(), window.width());
    EXPECT_LE(ui.imgHalvoLogo->geometry().bottom(), window.height());
}

// resize bounds the asked size by the widget's minimum and maximum, so asking for too little and
// too much reveals both limits. The height can only be 561.
TEST_F(FormTest, TabWidgetHeldWithinItsBounds)
{
    const struct {
        // 400 by 100 is raised to 500 by 561, 520 by 561 fits and stays, and 900 by 900 is cut to
        // 631 by 561.
        QSize asked, got;
    } cases[] = {{{400, 100}, {500, 561}}, {{520, 561}, {520, 561}}, {{900, 900}, {631, 561}}};
    for (const auto& c : cases) {
        ui.tabWidget->resize(c.asked);
        EXPECT_EQ(ui.tabWidget->size(), c.got);
    }
    // Back to the form's own size after the last case left it at 631 wide, so the final check sees
    // the effect of the window alone.
    ui.tabWidget->resize(621, 561);
    // Smaller than the tab widget in both directions. Nothing lays out the central widget, so the
    // tab widget keeps its place and size and is clipped, not squeezed.
    window.resize(520, 500);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(ui.tabWidget->geometry(), QRect(10, 6, 621, 561));
}

// Uses no fixture, because FormTest would already have run setupUi on a window without a name.
TEST(FormWindowName, KeptWhenAlreadySet)
{
    QMainWindow window;
    // Has to come before setupUi, which names the window only when its name is still empty.
    window.setObjectName("mine");
    Ui::DvPrinterProperties ui;
    ui.setupUi(&window);
    EXPECT_EQ(window.objectName(), QStringLiteral("mine"));
}

// font() gives the effective font, with what a widget inherits from its parents filled in. The
// rows therefore check the form's own settings and the inheritance from tabWidget or the window
// alike.
TEST_F(FormTest, Fonts)
{
    const struct {
        const char* name;
        // 10 on the tabs and 9 for the window: toolButton, a child of the central widget, has 9,
        // while the buttons beside it have 10.
        int pointSize;
        bool bold;
        // Off for lblRibbonType alone among the widgets listed.
        bool kerning;
    } cases[] = {
        {"tabWidget", 10, false, true},        {"label_92", 10, true, true},
        {"label_65", 10, true, true},          {"label_37", 10, true, true},
        {"ModelNameLabel", 10, false, true},   {"btnMediaInfo", 10, false, true},
        {"lblCPUArch", 10, false, true},       {"label_75", 10, true, true},
        {"label_76", 10, true, true},          {"label_79", 10, true, true},
        {"lblRibbonType", 10, false, false},   {"cmboCardSource", 10, false, true},
        {"label_89", 13, true, true},          {"chkEncodeOnly", 10, false, true},
        {"Track2CmbType", 10, false, true},    {"label_101", 10, true, true},
        {"label_88", 10, true, true},          {"label_82", 10, true, true},
        {"label_83", 10, true, true},          {"label_56", 10, true, true},
        {"frame1", 10, false, true},           {"spinYellow", 10, false, true},
        {"radioKOptimize", 10, false, true},   {"btnApply", 10, false, true},
        {"imgHalvoLogo", 10, false, true},     {"toolButton", 9, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QFont f = get<QWidget>(c.name)->font();
        EXPECT_EQ(f.family(), QStringLiteral("Bitstream Charter"));
        EXPECT_EQ(f.pointSize(), c.pointSize);
        EXPECT_EQ(f.bold(), c.bold);
        EXPECT_FALSE(f.italic());
        EXPECT_EQ(f.kerning(), c.kerning);
    }
}

// Frame styles first, then the labels that show pictures. QLabel derives from QFrame, so both
// kinds can be read through the same frame getters.
TEST_F(FormTest, FramesAndPictureLabels)
{
    for (const char* panel : {"frame_6", "frame_8", "frame_9", "frame_12", "frame_10", "frame_11", "frameRibbonInfo",
                              "frame_14", "frameCustomEncoding", "frame_13", "frameSelectCardSide", "frame_19",
                              "frame_7", "frame_20", "frame_5", "frame2", "frame_2", "frame_3", "ymcIntensityFrame"}) {
        SCOPED_TRACE(panel);
        EXPECT_EQ(get<QFrame>(panel)->frameShape(), QFrame::StyledPanel);
        EXPECT_EQ(get<QFrame>(panel)->frameShadow(), QFrame::Raised);
    }
    // Containers that only group others and the four preview labels; they draw no border of their
    // own.
    for (const char* plain : {"frame", "frame_21", "frame1", "MagEncodeGroupBox", "lblOriginalK", "lblPreviewK",
                              "lblOriginalYMC", "lblPreviewYMC"})
        EXPECT_EQ(get<QFrame>(plain)->frameShape(), QFrame::NoFrame) << plain;
    EXPECT_EQ(ui.MagEncodeGroupBox->frameShadow(), QFrame::Plain);
    // A QFrame with the shape VLine is Qt's usual vertical separator line.
    EXPECT_EQ(ui.line->frameShape(), QFrame::VLine);
    EXPECT_EQ(ui.line->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(ui.lblRibbonType->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(ui.frame->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    EXPECT_EQ(ui.frame->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);

    for (const char* preview : {"lblOriginalK", "lblPreviewK", "lblOriginalYMC", "lblPreviewYMC"}) {
        SCOPED_TRACE(preview);
        auto* l = get<QLabel>(preview);
        EXPECT_EQ(l->alignment(), Qt::AlignCenter);
        EXPECT_EQ(l->margin(), 1);
        // The picture is shown in its own size and centred. It is not stretched to the label, so a
        // picture of another size is cropped or leaves a border.
        EXPECT_FALSE(l->hasScaledContents());
        EXPECT_FALSE(l->wordWrap());
    }
    // Text put into a preview is shown literally; markup in it would not be interpreted.
    EXPECT_EQ(ui.lblPreviewK->textFormat(), Qt::PlainText);
    EXPECT_EQ(ui.lblPreviewYMC->textFormat(), Qt::PlainText);
    // AlignLeading and AlignLeft are the same flag in Qt, so naming both adds nothing to the
    // value.
    EXPECT_EQ(ui.lblAbout->alignment(), Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_TRUE(ui.lblAbout->wordWrap());
    EXPECT_FALSE(ui.lblAbout->hasScaledContents());
    EXPECT_TRUE(ui.label_100->wordWrap());
    EXPECT_TRUE(ui.label_90->wordWrap());
    EXPECT_TRUE(ui.label_99->wordWrap());
    EXPECT_TRUE(ui.label_102->wordWrap());
    // Goes with the height limit of 36 in GeometryAndSizeLimits, which leaves room for the second
    // line.
    EXPECT_TRUE(ui.label_61->wordWrap());
    EXPECT_TRUE(ui.label_27->wordWrap());
    EXPECT_FALSE(ui.label_26->wordWrap());
    EXPECT_TRUE(ui.imgPrinterIcon->toolTip().isEmpty());
    EXPECT_TRUE(ui.imgPrinterIcon->whatsThis().isEmpty());
    EXPECT_FALSE(ui.imgPrinterIcon->autoFillBackground());
    EXPECT_FALSE(ui.imgHalvoLogo->autoFillBackground());
}

// What a built-in picture must decode to. The form is not involved, so a broken resource shows up
// here and not only as an empty label.
struct Picture {
    const char* path;
    // The name QImageReader reports, which is "jpeg" for a file ending in .jpg. "bmp" also turns
    // on the header checks.
    const char* format;
    QSize size;
};

// The paths start with ":/", Qt's resource system, so they have to be linked into the test
// program. Pictures that the form names but this program may lack do not belong in this table.
const Picture kPictures[] = {
    {":/Images/images/Halvo_Logo_K.png", "png", {262, 82}},
    {":/Images/images/dorvel_printer.jpg", "jpeg", {202, 162}},
    {":/Images/images/front.bmp", "bmp", {79, 51}},
    {":/Images/images/back.bmp", "bmp", {80, 51}},
    {":/Images/images/magneticOn.bmp", "bmp", {117, 74}},
    {":/Images/images/magneticOff.bmp", "bmp", {117, 74}},
    {":/Images/images/k_preview.bmp", "bmp", {168, 183}},
    {":/Images/images/preview.bmp", "bmp", {168, 183}},
};

// Reads each file twice: as raw bytes for the bitmap header, and through QImageReader for the
// format and the decoded size.
TEST(FormPictures, LoadWithTheirFormatAndSize)
{
    for (const Picture& p : kPictures) {
        SCOPED_TRACE(p.path);
        QFile file(p.path);
        // Fails first when the resource is missing, which gives a clearer message than a failed
        // decode.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QImageReader reader(p.path);
        EXPECT_EQ(reader.format(), QByteArray(p.format));
        const QImage image = reader.read();
        // Fatal, as a null image has no size worth comparing; the reader's own reason goes into
        // the message.
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), p.size);
        if (std::strcmp(p.format, "bmp") == 0) {
            // Qt reports 24 planes for other depths too: read the header itself.
            ASSERT_GE(bytes.size(), 54);
            // The first two bytes of every Windows bitmap. The 54 bytes required above are its
            // file header of 14 plus an info header of 40, so each offset read below lies inside.
            EXPECT_EQ(bytes.left(2), QByteArray("BM"));
            // Reads two bytes, low one first, as bitmap headers store numbers. The width 168 is A8
            // 00 and gives 168 + 0 * 256. The cast to uchar matters: where char is signed, A8
            // would become -88 and spoil the result.
            const auto u16 = [&](int at) { return int(uchar(bytes[at])) | int(uchar(bytes[at + 1])) << 8; };
            EXPECT_EQ(u16(28), 24);  // bits per pixel
            EXPECT_EQ(u16(30), 0);   // no compression
            // The width and height fields are four bytes long, but the low two are enough for
            // sizes this small.
            EXPECT_EQ(u16(18), p.size.width());
            // Also shows that the rows are stored bottom up. A top-down bitmap has a negative
            // height, and the low half of -51 would read as 65485.
            EXPECT_EQ(u16(22), p.size.height());
        }
    }
}

// QLabel shows either a text or a picture, and setting a text discards the picture. Retranslating
// sets texts again, so a label wrongly given one there would lose its image.
TEST_F(FormTest, PictureLabelsKeepTheirPicturesAfterRetranslate)
{
    const struct {
        const char* label;
        const char* path;
        // Whether the label stretches the picture to its own size.
        bool scaled;
    } cases[] = {
        {"imgHalvoLogo", ":/Images/images/Halvo_Logo_K.png", true},
        {"imgPrinterIcon", ":/Images/images/dorvel_printer.jpg", true},
        {"imgFrontSide", ":/Images/images/front.bmp", false},
        {"imgBackSide", ":/Images/images/back.bmp", false},
        {"imgMagEncode", ":/Images/images/magneticOn.bmp", true},
        {"lblOriginalK", ":/Images/images/k_preview.bmp", false},
        {"lblPreviewK", ":/Images/images/k_preview.bmp", false},
        {"lblOriginalYMC", ":/Images/images/preview.bmp", false},
        {"lblPreviewYMC", ":/Images/images/preview.bmp", false},
        {"lblAboutLogo", ":/Images/images/Halvo_Logo_Stacked_K.png", true},
    };
    // Runs a second time here, since the fixture's form has been set up already. It must be safe
    // to repeat, as on a change of language.
    ui.retranslateUi(&window);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto* label = get<QLabel>(c.label);
        // An empty text is what a label holding a picture reports.
        EXPECT_TRUE(label->text().isEmpty());
        EXPECT_EQ(label->hasScaledContents(), c.scaled);
        if (!QFile::exists(c.path))
            continue;  // the stacked logo comes with the program's shell resources
        // The by-value overload, which gives a null pixmap when the label has none; the next line
        // checks for that.
        const QPixmap shown = label->pixmap(Qt::ReturnByValue);
        ASSERT_FALSE(shown.isNull());
        // QImage compares the pixel format along with the contents. Bringing both sides to RGB32
        // leaves just the colours to decide, whatever format the pixmap kept.
        EXPECT_EQ(shown.toImage().convertToFormat(QImage::Format_RGB32),
                  QImage(c.path).convertToFormat(QImage::Format_RGB32));
    }
    // Texts and lists come back the same.
    EXPECT_EQ(ui.cmboMagType->itemText(3), QStringLiteral("CUSTOM"));
    // The tab captions are set again by retranslating as well, and must land on the same pages.
    EXPECT_EQ(ui.tabWidget->tabText(3), QStringLiteral("Image Optimization"));
}

// The form only builds widgets; linking them is left to whoever uses it. Each step changes one
// widget and expects its natural partner to stay put, so a connection added to the form would fail
// here.
TEST_F(FormTest, FormWiresNoSignal)
{
    // Each slider with the spin box that shows the same quantity.
    const struct {
        const char* slider;
        const char* spin;
    } pairs[] = {
        {"sliderThresholdK", "spinThresholdK"},     {"sliderBrightnessK", "spinBrightnessK"},
        {"sliderContrastK", "spinContrastK"},       {"sliderPreheatK", "spinPreheatK"},
        {"sliderIntensityK", "spinIntensityK"},     {"sliderBrightnessYMC", "spinBrightnessYMC"},
        {"sliderContrastYMC", "spinContrastYMC"},   {"sliderPreheatYMC", "spinPreheatYMC"},
        {"sliderYellow", "spinYellow"},             {"sliderMagenta", "spinMagenta"},
        {"sliderCyan", "spinCyan"},                 {"sliderKDye", "spinKDye"},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.slider);
        auto* slider = get<QSlider>(p.slider);
        auto* spin = get<QSpinBox>(p.spin);
        // Read before the slider moves and not assumed equal to it, since a pair may start with
        // different values.
        const int before = spin->value();
        // For the K intensity the slider goes from 100 to 120 and the spin box must stay at 100.
        // The spin box then goes to 80 and the slider must stay at 120.
        slider->setValue(slider->maximum());
        EXPECT_EQ(spin->value(), before);
        spin->setValue(spin->minimum());
        EXPECT_EQ(slider->value(), slider->maximum());
    }
    // The K button is the one checked at the start, so this click really changes the choice, yet
    // the stack stays on its first page.
    ui.radioYMCoptimize->click();
    EXPECT_TRUE(ui.radioYMCoptimize->isChecked());
    EXPECT_EQ(ui.OptimzationsTab->currentIndex(), 0);
    // Index 3 is "CUSTOM". The track tabs stay on Track 3, where they started.
    ui.cmboMagType->setCurrentIndex(3);
    EXPECT_EQ(ui.TracktabWidget->currentIndex(), 2);
    ui.chkYMCRatio->click();
    // Read afresh, because the loop above has already moved spinMagenta from 100 down to its
    // minimum of 80.
    const int magenta = ui.spinMagenta->value();
    ui.spinYellow->setValue(110);
    EXPECT_EQ(ui.spinMagenta->value(), magenta);
    ui.chkBoxDisableMagEncoding->click();
    // Checking the disable box leaves the other encoding options enabled; the form itself does not
    // grey them out.
    EXPECT_TRUE(ui.chkEncodeOnly->isEnabled());
    EXPECT_EQ(ui.imgMagEncode->pixmap(Qt::ReturnByValue).size(), QSize(117, 74));
}

}  // namespace
