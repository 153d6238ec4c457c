#include "platform/pointer/x11/xsettings.h"

namespace
{

int padded(int length)
{
    return (length + 3) & ~3;
}

class Reader
{
public:
    Reader(const QByteArray &bytes, bool bigEndian) : m_bytes(bytes), m_bigEndian(bigEndian) {}

    bool has(int count) const { return count >= 0 && m_bytes.size() - m_pos >= count; }
    std::uint8_t byte() { return static_cast<std::uint8_t>(m_bytes[m_pos++]); }
    std::uint16_t card16()
    {
        const std::uint16_t a = byte(), b = byte();
        return m_bigEndian ? static_cast<std::uint16_t>(a << 8 | b)
                           : static_cast<std::uint16_t>(b << 8 | a);
    }
    std::uint32_t card32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t b = byte();
            v = m_bigEndian ? (v << 8 | b) : (v | b << (8 * i));
        }
        return v;
    }
    QByteArray take(int count)
    {
        const QByteArray part = m_bytes.mid(m_pos, count);
        m_pos += count;
        return part;
    }
    void skip(int count) { m_pos += count; }

private:
    const QByteArray &m_bytes;
    bool m_bigEndian;
    int m_pos = 0;
};

QByteArray card32Bytes(std::uint32_t v, bool bigEndian)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[bigEndian ? 3 - i : i] = static_cast<char>(v >> (8 * i) & 0xff);
    return out;
}

QByteArray card16Bytes(std::uint16_t v, bool bigEndian)
{
    QByteArray out(2, '\0');
    out[bigEndian ? 1 : 0] = static_cast<char>(v & 0xff);
    out[bigEndian ? 0 : 1] = static_cast<char>(v >> 8);
    return out;
}

} // namespace

std::optional<XSettingsBlock> parseXSettings(const QByteArray &bytes)
{
    if (bytes.size() < 12)
        return std::nullopt;
    XSettingsBlock block;
    const auto order = static_cast<std::uint8_t>(bytes[0]);
    if (order > 1)
        return std::nullopt;
    block.bigEndian = order == 1;
    Reader in(bytes, block.bigEndian);
    in.skip(4);
    block.serial = in.card32();
    const std::uint32_t count = in.card32();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!in.has(4))
            return std::nullopt;
        XSetting setting;
        const std::uint8_t type = in.byte();
        if (type > XSetting::Color)
            return std::nullopt;
        setting.type = static_cast<XSetting::Type>(type);
        in.skip(1);
        const int nameLength = in.card16();
        if (!in.has(padded(nameLength) + 4))
            return std::nullopt;
        setting.name = in.take(nameLength);
        in.skip(padded(nameLength) - nameLength);
        setting.lastChangeSerial = in.card32();
        int valueLength = 0;
        if (setting.type == XSetting::Integer) {
            valueLength = 4;
        } else if (setting.type == XSetting::Color) {
            valueLength = 8;
        } else {
            if (!in.has(4))
                return std::nullopt;
            const std::uint32_t textLength = in.card32();
            if (textLength > static_cast<std::uint32_t>(bytes.size()))
                return std::nullopt;
            if (!in.has(padded(static_cast<int>(textLength))))
                return std::nullopt;
            setting.value = card32Bytes(textLength, block.bigEndian);
            valueLength = padded(static_cast<int>(textLength));
        }
        if (!in.has(valueLength))
            return std::nullopt;
        setting.value += in.take(valueLength);
        block.settings.push_back(std::move(setting));
    }
    return block;
}

QByteArray serializeXSettings(const XSettingsBlock &block)
{
    QByteArray out;
    out += static_cast<char>(block.bigEndian ? 1 : 0);
    out += QByteArray(3, '\0');
    out += card32Bytes(block.serial, block.bigEndian);
    out += card32Bytes(static_cast<std::uint32_t>(block.settings.size()), block.bigEndian);
    for (const XSetting &setting : block.settings) {
        out += static_cast<char>(setting.type);
        out += '\0';
        out += card16Bytes(static_cast<std::uint16_t>(setting.name.size()), block.bigEndian);
        out += setting.name;
        out += QByteArray(padded(static_cast<int>(setting.name.size())) -
                              static_cast<int>(setting.name.size()),
                          '\0');
        out += card32Bytes(setting.lastChangeSerial, block.bigEndian);
        out += setting.value;
    }
    return out;
}

std::optional<std::int32_t> xsettingsInteger(const XSettingsBlock &block, const QByteArray &name)
{
    for (const XSetting &setting : block.settings) {
        if (setting.name != name || setting.type != XSetting::Integer)
            continue;
        Reader in(setting.value, block.bigEndian);
        return static_cast<std::int32_t>(in.card32());
    }
    return std::nullopt;
}

void setXSettingsInteger(XSettingsBlock &block, const QByteArray &name, std::int32_t value)
{
    ++block.serial;
    const QByteArray bytes = card32Bytes(static_cast<std::uint32_t>(value), block.bigEndian);
    for (XSetting &setting : block.settings) {
        if (setting.name == name) {
            setting.type = XSetting::Integer;
            setting.value = bytes;
            setting.lastChangeSerial = block.serial;
            return;
        }
    }
    block.settings.push_back({XSetting::Integer, name, block.serial, bytes});
}
