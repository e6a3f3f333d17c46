/*
 * Builds a settings block byte by byte so that a reader can be tested with either byte order. The
 * constructor writes the header, then string() and integer() each append one setting and return
 * the writer for chaining. The count is written as given and not compared with the settings
 * appended, so the caller keeps them in step.
 */
#pragma once

#include <QByteArray>

#include <cstdint>

namespace platform::testing {

// An _XSETTINGS_SETTINGS value in the given byte order.
class XSettingsWriter {
public:
    explicit XSettingsWriter(bool bigEndian, std::uint32_t count) : m_bigEndian(bigEndian)
    {
        m_data.append(char(bigEndian ? 1 : 0)).append(3, '\0');
        card(7);  // serial
        card(count);
    }
    XSettingsWriter& string(const QByteArray& name, const QByteArray& value)
    {
        header(1, name);
        card(static_cast<std::uint32_t>(value.size()));
        padded(value);
        return *this;
    }
    XSettingsWriter& integer(const QByteArray& name, std::uint32_t value)
    {
        header(0, name);
        card(value);
        return *this;
    }
    QByteArray data() const { return m_data; }

private:
    void header(char type, const QByteArray& name)
    {
        m_data.append(type).append('\0');
        const auto length = static_cast<std::uint16_t>(name.size());
        m_data.append(char(m_bigEndian ? length >> 8 : length & 0xff)).append(char(m_bigEndian ? length & 0xff : length >> 8));
        padded(name);
        card(1);  // last change serial
    }
    void card(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_data.append(char(value >> (8 * (m_bigEndian ? 3 - i : i))));
    }
    // Fills up to a multiple of four: 5 bytes get 3 zeros, and the outer remainder turns 4 into 0
    // for 8 bytes.
    void padded(const QByteArray& bytes) { m_data.append(bytes).append((4 - bytes.size() % 4) % 4, '\0'); }

    bool m_bigEndian;
    QByteArray m_data;
};

}  // namespace platform::testing
