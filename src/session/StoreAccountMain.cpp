// calvenor-store-account NAME LOGIN SERVER PORT [DATABASE]
// Stores (or replaces) a connection account as the connection dialog's "Add" does, the
// password read from the standard input so that it never shows on a command line; the account
// shows all databases. Used by scripts/run.sh for the local server it starts.
#include "session/AccountStore.h"
#include "platform/Error.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char* argv[])
{
    if (argc < 5 || argc > 6) {
        std::fprintf(stderr, "usage: %s NAME LOGIN SERVER PORT [DATABASE] < password\n", argv[0]);
        return 2;
    }
    std::string password;
    std::getline(std::cin, password);
    const auto arg = [argv](int i) { return QString::fromLocal8Bit(argv[i]); };
    try {
        calvenor::session::writeAccount(arg(1), arg(2), QString::fromLocal8Bit(password.c_str()),
                                        arg(3), argc > 5 ? arg(5) : QString(), arg(4), true);
    } catch (const calvenor::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
