#ifndef DV_DESKTOPTEXTSIZE_H
#define DV_DESKTOPTEXTSIZE_H

#include <QCoreApplication>
#include <QGuiApplication>

// The forms place their widgets at fixed pixels, measured for text at 96
// DPI. A desktop set to larger text (a font DPI of 120 or 144) would cut
// their texts; scaled by the desktop's DPI, the whole form grows with its
// texts instead, by the exact factor (1.25, not rounded to 1). Call before
// the QApplication is made.
inline void FollowDesktopTextSize()
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

#endif
