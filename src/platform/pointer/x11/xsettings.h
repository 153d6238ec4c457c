// The XSETTINGS property (_XSETTINGS_SETTINGS on the settings manager's
// window): a byte-order mark, a serial and a list of typed settings. Parsed
// from outside bytes, so every length is checked; settings we do not touch
// are kept byte for byte.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

struct XSetting {
    enum Type : std::uint8_t { Integer = 0, String = 1, Color = 2 };
    Type type = Integer;
    QByteArray name;
    std::uint32_t lastChangeSerial = 0;
    QByteArray value; // as stored: 4 bytes, length + padded text, or 8 bytes
};

struct XSettingsBlock {
    bool bigEndian = false;
    std::uint32_t serial = 0;
    std::vector<XSetting> settings;
};

std::optional<XSettingsBlock> parseXSettings(const QByteArray &bytes);
QByteArray serializeXSettings(const XSettingsBlock &block);

std::optional<std::int32_t> xsettingsInteger(const XSettingsBlock &block, const QByteArray &name);
// Sets (or adds) an integer setting and bumps the serial, as a manager does
// for a change.
void setXSettingsInteger(XSettingsBlock &block, const QByteArray &name, std::int32_t value);
