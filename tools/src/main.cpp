// pellix-seal: seals a Pellix bundle for release.
//
//   pellix-seal seal BUNDLE TEAM APPLICATION_KEY.pem   writes _Seal/manifest
//   pellix-seal sign BUNDLE APPLICATION_KEY.pem        writes _Seal/manifest.sig
//   pellix-seal ticket BUNDLE RELEASE_KEY.pem          writes _Seal/ticket
//   pellix-seal pin TEAM ROLE KEY.pem                  prints the key's PELLIX_UPDATE_PINNED_KEYS entry
//                                                      (its key id goes to standard error)
//
// Keys are Ed25519 private keys in PEM form (`openssl genpkey -algorithm ed25519`); the
// application key and the release key must differ, and neither belongs in the repository.

#include "SealSigning.h"

#include <OrvelAppUpdater/BundleSeal.h>
#include <OrvelAppUpdater/OrvelUpdateConfiguration.h>

#include <QString>

#include <iomanip>
#include <iostream>
#include <sstream>

namespace {

int usage()
{
    std::cerr << "usage: pellix-seal seal BUNDLE TEAM APPLICATION_KEY.pem\n"
                 "       pellix-seal sign BUNDLE APPLICATION_KEY.pem\n"
                 "       pellix-seal ticket BUNDLE RELEASE_KEY.pem\n"
                 "       pellix-seal pin TEAM \"application signing\"|release KEY.pem\n";
    return 2;
}

std::string hex(std::string_view bytes)
{
    std::ostringstream text;
    for (const char byte : bytes) {
        text << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(static_cast<unsigned char>(byte));
    }
    return text.str();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        if (arguments.size() == 4 && arguments[0] == "seal") {
            const PellixSealing::Key key = PellixSealing::readPrivateKey(arguments[3]);
            PellixSealing::writeManifest(arguments[1],
                                         PellixSealing::manifestOf(arguments[1], arguments[2], key.get()));
        } else if (arguments.size() == 3 && arguments[0] == "sign") {
            PellixSealing::writeSignature(arguments[1], PellixSealing::readPrivateKey(arguments[2]).get());
        } else if (arguments.size() == 3 && arguments[0] == "ticket") {
            PellixSealing::writeTicket(arguments[1], PellixSealing::readPrivateKey(arguments[2]).get());
        } else if (arguments.size() == 4 && arguments[0] == "pin" &&
                   OrvelAppUpdater::OrvelPinnedKey::roleNamed(QString::fromStdString(arguments[2]))) {
            const PellixSealing::Key key = PellixSealing::readPrivateKey(arguments[3]);
            const std::string publicKey = PellixSealing::rawPublicKey(key.get());
            // Standard output holds the entry alone, so that a shell can take it as it is.
            std::cout << arguments[1] << ':' << arguments[2] << ':' << hex(publicKey) << '\n';
            std::cerr << "key id " << OrvelAppUpdater::BundleSeal::keyIdentifier(publicKey) << '\n';
        } else {
            return usage();
        }
    } catch (const std::exception& error) {
        std::cerr << "pellix-seal: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
