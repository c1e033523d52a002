// The cipher of encrypted ini files: the settings encryption with the local key set (crypto_settings.h).
// Whoever opens an encrypted ini passes it:
//
//   kova::TIniFile ini(path, crypto::settingsIniCipher(), false);
#pragma once

namespace kova {
class IIniCipher;
}

namespace crypto {

// Never null; lives as long as the program. Any thread.
const kova::IIniCipher* settingsIniCipher();

}  // namespace crypto
