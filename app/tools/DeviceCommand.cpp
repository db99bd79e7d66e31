/*
 * Copies a command's texts into local Latin-1 buffers that outlive the exchange, sends them and
 * hands back its result.
 */
#include "DeviceCommand.h"

#include <QByteArray>

#include "SKCProtocol.h"

bool SendDeviceCommand(SKCProtocol* link, const DeviceCommand& command)
{
    QByteArray element = command.elementName.toLatin1();
    QByteArray text = command.elementText.toLatin1();
    QByteArray argument = command.argument.toLatin1();
    return link->SKWSendDeviceControlCommands(element.data(), text.data(), argument.data(), command.on != 0);
}
