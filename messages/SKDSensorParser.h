// Readers of the sensor answer "get_sensor_status": the state words of the
// "sensor_states" groups and the numeric readings. No state is kept; each
// call builds its own temporary document. Records are never cleared.
#ifndef SKDSENSORPARSER_H
#define SKDSENSORPARSER_H

#include "SKSensorInfo.h"

class TiXmlElement;

namespace Serak {

class SKDSensorParser {
public:
    SKDSensorParser() = default;
    ~SKDSensorParser() = default;

    // Narrow, terminated answer; `length` is not used.
    bool ParseSensorStates(const char* text, int length, _SKPrinterSensorInfo& info);
    // Wide answer with its length in characters.
    bool ParseSensorInfo(const wchar_t& text, int length, SKSensorInfo& info);

    // Element readers: the result is that of the last listed child read.
    bool getSensorState(TiXmlElement* element, _SKPrinterSensorInfo& info);   // one "sensor_states"
    bool getSensorStates(TiXmlElement* element, _SKPrinterSensorInfo& info);  // every "sensor_states" child
    bool parseSensorInfo(TiXmlElement* element, SKSensorInfo& info);
    bool getInputOutputSensorInfo(TiXmlElement* element, SKSensorInfo& info);
    bool getCardPathSensorInfo(TiXmlElement* element, SKSensorInfo& info);
    bool getDoorSensorInfo(TiXmlElement* element, SKSensorInfo& info);
    bool getPositioningSensorInfo(TiXmlElement* element, SKSensorInfo& info);
    bool getWebMediaSensorInfo(TiXmlElement* element, SKSensorInfo& info);
    bool getRibbonSensorInfo(TiXmlElement* element, SKSensorInfo& info);
    bool getInTMSensorInfo(TiXmlElement* element, SKSensorInfo& info);
    bool getRibbonColorSensorInfo(TiXmlElement* element, SKSensorInfo& info);
};

} // namespace Serak

#endif // SKDSENSORPARSER_H
