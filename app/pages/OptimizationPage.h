// Pieces shared by the two image optimisation pages.
#ifndef DV_OPTIMIZATIONPAGE_H
#define DV_OPTIMIZATIONPAGE_H

#include <QImage>

#include <vector>

class QLabel;
class QObject;
class QSlider;
class QSpinBox;

namespace DvOptimization {

// A picture as 24-bit rows (red, green, blue bytes) in a zero-filled buffer
// of rows padded to four bytes, the row length the image adjustment reads.
struct Rgb24 {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<unsigned char> pixels;
    bool Empty() const { return pixels.empty(); }
};

// The label's picture in that form; empty when the label has none.
Rgb24 RowsOfLabelPicture(const QLabel* label);

// Row length of a 1-bit picture of that width: whole 32-bit words.
int MonoStride(int width);

// The low 8 bits of a value read as a signed byte (508 reads -4).
signed char LowByte(long long value);

// Keeps a spin box and its slider equal: the one that is the sender (by
// identity) gives its value to the other; any other sender changes nothing.
void SyncPair(const QObject* sender, QSpinBox* spin, QSlider* slider);

// Range and value of a spin box and its slider, slider first.
void SetPair(QSlider* slider, QSpinBox* spin, int minimum, int maximum, int value);

} // namespace DvOptimization

#endif
