/*
 * Fills a format string with text arguments in one pass, so a percent sign inside an argument is
 * never expanded. %@ takes the next argument in turn, %2$@ takes the second, and %% gives one
 * percent sign.
 */
#include <platform/TextFormat.h>

namespace platform {
namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

}  // namespace

QString formatText(const QString& format, const QStringList& arguments)
{
    QString result;
    result.reserve(format.size() + 16 * arguments.size());
    qsizetype nextArgument = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != u'%' || i + 1 >= n) {
            result += c;
            continue;
        }
        const QChar next = format[i + 1];
        if (next == u'%') {
            result += u'%';
            ++i;
        } else if (next == u'@') {
            if (nextArgument < arguments.size()) {
                result += arguments[nextArgument];
            }
            // Counted even when no argument is left; numbered placeholders don't move this
            // counter.
            ++nextArgument;
            ++i;
        } else if (isAsciiDigit(next)) {
            qsizetype j = i + 1;
            qsizetype index = 0;
            // Stopping once the index reaches 1000 keeps it at 9999 at most, so it cannot
            // overflow.
            while (j < n && isAsciiDigit(format[j]) && index < 1000) {
                index = index * 10 + (format[j].unicode() - u'0');
                ++j;
            }
            if (j + 1 < n && format[j] == u'$' && format[j + 1] == u'@' && index >= 1) {
                if (index <= arguments.size()) {
                    result += arguments[index - 1];
                }
                i = j + 1;
            } else {
                // Only the percent sign is copied; the digits follow as ordinary text.
                result += c;
            }
        } else {
            result += c;
        }
    }
    return result;
}

}  // namespace platform
