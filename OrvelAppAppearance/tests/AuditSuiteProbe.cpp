// Opens the audit's defaults for its own arguments, writes one value and prints the suite's
// name and file; then waits for a line on standard input and exits normally.
#include <OrvelAppAppearance/OrvelAppearanceAudit.h>

#include <platform/JsonDefaultsStore.h>

#include <iostream>
#include <string>

int main()
{
    const auto defaults = OrvelAppAppearance::OrvelAppearanceAudit::defaults();
    defaults->setValue(QStringLiteral("switchingEnabled"), false);
    const auto* file = dynamic_cast<const platform::JsonDefaultsStore*>(defaults.get());
    std::cout << defaults->suiteName().toStdString() << '\n'
              << (file ? file->filePath().toStdString() : std::string()) << std::endl;
    std::string line;
    std::getline(std::cin, line);
    return 0;
}
