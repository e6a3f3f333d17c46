/*
 * Looks up one named setting in a block of XSETTINGS data and returns it as a string or an
 * integer. Both public functions run the same linear scan and then check the type found, so a
 * setting of the other type reads as none. The scan walks the entries with a cursor that tests the
 * remaining length before it moves, and the first failed read ends the search. Nothing is cached:
 * each lookup parses from the start of the data.
 */
#include "platform/x11/XSettings.h"

#include <cstdint>

namespace platform {

namespace {

enum class SettingType : std::uint8_t { integer = 0, string = 1, color = 2 };

// Rounds up to the next multiple of four: 5 gives 8, while 8 stays 8 and 0 stays 0.
constexpr qsizetype pad4(qsizetype length)
{
    return (length + 3) & ~qsizetype{3};
}

// Reads the data in the byte order its first byte names.
class Reader {
public:
    // Keeps a reference, so the data must outlive the reader. A first byte other than 1 selects
    // little-endian; empty data does too, and then fails at the first read.
    explicit Reader(const QByteArray& data) : m_data(data), m_bigEndian(!data.isEmpty() && data[0] == 1) {}

    bool has(qsizetype count) const { return count >= 0 && m_data.size() - m_offset >= count; }
    bool skip(qsizetype count)
    {
        if (!has(count))
            return false;
        m_offset += count;
        return true;
    }
    std::optional<std::uint32_t> card(int bytes)
    {
        if (!has(bytes))
            return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            // Takes the most significant byte first in either order. The little-endian bytes 34 12
            // are read from the back: 0x12, then 0x34, giving 0x1234.
            const auto byte = static_cast<std::uint8_t>(m_data[m_offset + (m_bigEndian ? i : bytes - 1 - i)]);
            value = (value << 8) | byte;
        }
        m_offset += bytes;
        return value;
    }
    // Bytes padded to a multiple of four.
    std::optional<QByteArray> bytes(std::uint32_t length)
    {
        // The raw length is compared first, so a huge one is refused before it is converted to a
        // signed size. The padding must be present too, even after the last string.
        if (length > static_cast<std::uint32_t>(m_data.size()) || !has(pad4(length)))
            return std::nullopt;
        QByteArray value = m_data.mid(m_offset, length);
        m_offset += pad4(length);
        return value;
    }

private:
    const QByteArray& m_data;
    qsizetype m_offset = 0;
    bool m_bigEndian;
};

// One setting as the data holds it: an integer or a string (colours are never looked up).
struct Setting {
    SettingType type;
    std::int32_t integer = 0;
    QString string;
};

// The setting of that name; none when the data does not hold it or is malformed before it.
std::optional<Setting> findSetting(const QByteArray& settings, const QByteArray& name)
{
    Reader reader(settings);
    // Byte order, three unused bytes, the serial.
    if (!reader.skip(8))
        return std::nullopt;
    const auto count = reader.card(4);
    if (!count)
        return std::nullopt;
    // The count needs no limit of its own: an entry that runs past the data returns from the loop,
    // so an inflated count stops at the end of the data.
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto type = reader.card(1);
        const auto nameLength = reader.skip(1) ? reader.card(2) : std::nullopt;
        const auto settingName = nameLength ? reader.bytes(*nameLength) : std::nullopt;
        if (!type || !settingName || !reader.skip(4))  // the serial of its last change
            return std::nullopt;
        switch (static_cast<SettingType>(*type)) {
        case SettingType::integer: {
            // The value is read before the names are compared, because an entry that does not
            // match must still be stepped over to reach the next one. The first match wins over
            // later duplicates.
            const auto value = reader.card(4);
            if (!value)
                return std::nullopt;
            if (*settingName == name)
                return Setting{SettingType::integer, static_cast<std::int32_t>(*value), {}};
            break;
        }
        case SettingType::string: {
            const auto length = reader.card(4);
            const auto value = length ? reader.bytes(*length) : std::nullopt;
            if (!value)
                return std::nullopt;
            if (*settingName == name)
                return Setting{SettingType::string, 0, QString::fromUtf8(*value)};
            break;
        }
        case SettingType::color:
            if (!reader.skip(8))
                return std::nullopt;
            break;
        default:
            // An unknown type has an unknown length, so the next entry cannot be found.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> xsettingsString(const QByteArray& settings, const QByteArray& name)
{
    const auto setting = findSetting(settings, name);
    return setting && setting->type == SettingType::string ? std::optional(setting->string) : std::nullopt;
}

std::optional<std::int32_t> xsettingsInteger(const QByteArray& settings, const QByteArray& name)
{
    const auto setting = findSetting(settings, name);
    return setting && setting->type == SettingType::integer ? std::optional(setting->integer) : std::nullopt;
}

}  // namespace platform
