// The ini text and file of a record that reads and writes itself through saveToIni(TIniFile*) and
// loadFromIni(TIniFile*) (I/O modules, intercom servers). The text goes to and comes from a recording
// server (site key set, peer_text_cipher.h); the record's own file is read back only by this client
// (local key set of the encrypted ini).
#pragma once

#include <optional>
#include <string>

#include "common/base/ini/ini_file.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/system/crypto/crypto_ini_cipher.h"

namespace vms_common::kova_core {

template <typename Record>
std::string recordIniText(Record& record)
{
    kova::TIniFile ini(nullptr, false);
    record.saveToIni(&ini);
    return encipherForPeer(ini.getText(), "toIniText");
}

// Reads a peer's ini text into the record; a text that does not decipher leaves the record as it is.
template <typename Record>
void readRecordIniText(Record& record, const std::string& text)
{
    const std::optional<std::string> plain = decipherFromPeer(text, "fromIniText");
    if (!plain) {
        return;
    }
    kova::TIniFile ini(nullptr, false);
    ini.setText(*plain);
    record.loadFromIni(&ini);
}

// Writes the record into its encrypted file when that changes the file.
template <typename Record>
void saveRecordFile(Record& record, const std::string& fileName)
{
    kova::TIniFile ini(fileName, crypto::settingsIniCipher(), false);
    record.saveToIni(&ini);
    ini.updateFile();
}

}  // namespace vms_common::kova_core
