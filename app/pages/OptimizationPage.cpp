/*
 * Turns a label's picture into padded 24-bit rows for the image adjustment, works out row lengths
 * and signed byte values, and ties a spin box to its slider. The functions keep no state of their
 * own and work on the widgets they are given.
 */
#include "OptimizationPage.h"

#include <QLabel>
#include <QPixmap>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cstring>

namespace DvOptimization {

Rgb24 RowsOfLabelPicture(const QLabel* label)
{
    Rgb24 rows;
    const QImage image = label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_RGB888);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return rows;
    rows.width = image.width();
    rows.height = image.height();
    // Rounds up to a multiple of four: 5 pixels take 15 bytes, and (15 + 3) & ~3 gives 16.
    rows.stride = (3 * rows.width + 3) & ~3;
    rows.pixels.assign(static_cast<size_t>(rows.stride) * static_cast<size_t>(rows.height), 0);
    // The two row lengths may differ, so the shorter one bounds the copy.
    const size_t copied = static_cast<size_t>(std::min(rows.stride, image.bytesPerLine()));
    for (int y = 0; y < rows.height; ++y)
        std::memcpy(rows.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(rows.stride),
                    image.constScanLine(y), copied);
    return rows;
}

int MonoStride(int width)
{
    // A width of 33 gives 64 / 32 = 2 words, so 8 bytes.
    return ((width + 31) / 32) * 4;
}

signed char LowByte(long long value)
{
    const int low = static_cast<int>(value & 0xFF);
    return static_cast<signed char>(low > 127 ? low - 256 : low);
}

void SyncPair(const QObject* sender, QSpinBox* spin, QSlider* slider)
{
    if (sender == spin)
        slider->setValue(spin->value());
    else if (sender == slider)
        spin->setValue(slider->value());
}

void SetPair(QSlider* slider, QSpinBox* spin, int minimum, int maximum, int value)
{
    // Range before value, because setValue cuts to the range in force.
    slider->setRange(minimum, maximum);
    slider->setValue(value);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
}

} // namespace DvOptimization
