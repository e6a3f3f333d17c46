/*
 * Reads an optional sign and ASCII digits as a signed 64-bit integer, giving nothing for empty
 * text, a lone sign, any other character or a value out of range.
 */
#include <OrvelAppUpdater/DecimalInteger.h>

#include <limits>

namespace OrvelAppUpdater {

std::optional<qint64> parseDecimalInteger(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // Accumulated towards the sign so that the most negative value still fits.
    constexpr qint64 minimum = std::numeric_limits<qint64>::min();
    constexpr qint64 maximum = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        const int digit = c.unicode() - u'0';
        if (negative) {
            // Tested before multiplying, since signed overflow is undefined. At
            // -922337203685477580 a digit 8 still fits and a 9 does not.
            if (value < (minimum + digit) / 10) {
                return std::nullopt;
            }
            value = value * 10 - digit;
        } else {
            if (value > (maximum - digit) / 10) {
                return std::nullopt;
            }
            value = value * 10 + digit;
        }
    }
    return value;
}

}  // namespace OrvelAppUpdater
