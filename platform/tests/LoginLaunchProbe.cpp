// Started from a login entry's Exec line by the login item test: prints "login" or "user" as
// the launch mark says, then how many arguments are left after the mark is taken.
#include <platform/LoginItem.h>
#include <platform/ProcessArguments.h>

#include <iostream>

int main()
{
    QStringList arguments = platform::processArguments();
    const bool login = platform::takeLoginLaunchMark(arguments);
    std::cout << (login ? "login " : "user ") << arguments.size() - 1 << std::endl;
    return 0;
}
