#include <MacConfiguration/SecureConfigurationError.h>

#include <QtGlobal>

namespace MacConfiguration {

std::string_view SecureConfigurationError::errorDescription(Kind kind) noexcept
{
    // Fixed Simplified Chinese, marked so that an application can show them in its user's
    // language.
    switch (kind) {
    case Kind::externalChange:
        return QT_TRANSLATE_NOOP("Localizable", "配置已被其它设备或程序修改，请重新加载后再编辑。");
    case Kind::conflict:
        return QT_TRANSLATE_NOOP("Localizable", "iCloud 配置存在冲突版本，请在访达中处理后重新加载。");
    case Kind::unavailable:
        return QT_TRANSLATE_NOOP("Localizable", "配置文件暂不可用。");
    case Kind::tooLarge:
        return QT_TRANSLATE_NOOP("Localizable", "配置文件超过 5 MB。");
    }
    return {};
}

const char* SecureConfigurationError::what() const noexcept
{
    // Every text is a literal, so the view is null-terminated.
    return errorDescription(kind_).data();
}

}  // namespace MacConfiguration
