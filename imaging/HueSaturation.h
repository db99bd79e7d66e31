#ifndef HUESATURATION_H
#define HUESATURATION_H

// Hue, lightness and saturation changes over six hue sectors, with the
// integer HSL conversions of the GIMP image editor's hue-saturation tool.

// Index 0 of hue, lightness and saturation applies to all hues, indexes 1 to 6
// to the sectors red, yellow, green, cyan, blue, magenta. Overlap is in percent.
struct HueSaturation {
    double hue[7];
    double lightness[7];
    double saturation[7];
    double overlap;

    int hue_transfer[6][256];
    int lightness_transfer[6][256];
    int saturation_transfer[6][256];
};

// Upper limits of the six sectors (and the wrap to red) on the 0..255 hue scale.
extern const int hue_thresholds[7];

// Sets the overlap and every hue, lightness and saturation value to 0.
void hue_saturation_init(HueSaturation* hs);

// Fills the three transfer tables of the six sectors from the record's values.
void hue_saturation_calculate_transfers(HueSaturation* hs);

// Maps width x height pixels of bytes_per_pixel bytes (3 or 4; a fourth byte is
// copied unchanged) through the transfers. src and dst may be the same buffer.
// Nothing is done for a null pointer or a geometry that does not fit.
void hue_saturation(HueSaturation* hs, int width, int height, int bytes_per_pixel,
                    int bytes_per_row, const unsigned char* src, unsigned char* dst);

// The transfers of one record made ready for many rows: the sector of every
// hue is found once. The record must outlive the object.
class HueSaturationRows {
public:
    explicit HueSaturationRows(const HueSaturation* hs);
    // One row of width pixels, as hue_saturation maps them; src may be dst.
    void Map(const unsigned char* src, unsigned char* dst, int width, int bytes_per_pixel) const;

private:
    const HueSaturation* m_hs;
    bool m_oneSector;
    bool m_identity;
    int m_sectorOf[256];
};

// red, green, blue in; hue, saturation, lightness out; all on 0..255 scales.
void gimp_rgb_to_hsl_int(int* red, int* green, int* blue);

// hue, saturation, lightness in; red, green, blue out.
void gimp_hsl_to_rgb_int(int* hue, int* saturation, int* lightness);

// One channel of the HSL-to-RGB conversion, rounded to 0..255.
int gimp_hsl_value_int(double m1, double m2, double hue);

#endif
