#include <MacConfiguration/SecureConfigurationError.h>

namespace MacConfiguration {

std::string_view SecureConfigurationError::errorDescription(Kind kind) noexcept
{
    switch (kind) {
    case Kind::externalChange:
        return "配置已被其它设备或程序修改，请重新加载后再编辑。";
    case Kind::conflict:
        return "iCloud 配置存在冲突版本，请在访达中处理后重新加载。";
    case Kind::unavailable:
        return "配置文件暂不可用。";
    case Kind::tooLarge:
        return "配置文件超过 5 MB。";
    }
    return {};
}

const char* SecureConfigurationError::what() const noexcept
{
    // Every text is a literal, so the view is null-terminated.
    return errorDescription(kind_).data();
}

}  // namespace MacConfiguration
