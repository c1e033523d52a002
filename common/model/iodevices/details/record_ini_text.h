// The enciphered ini text and file of a record that reads and writes itself through saveToIni(TIniFile*)
// and loadFromIni(TIniFile*) (I/O modules, intercom servers).
#pragma once

#include <string>

#include "common/base/ini/ini_file.h"

namespace vms_common::kova_core::details {

template <typename Record>
std::string recordIniText(Record& record)
{
    kova::TIniFile ini(true, false);
    record.saveToIni(&ini);
    return ini.getText();
}

// Reads an enciphered (or plain) ini text into the record.
template <typename Record>
void readRecordIniText(Record& record, const std::string& text)
{
    kova::TIniFile ini(true, false);
    ini.setText(text);
    record.loadFromIni(&ini);
}

// Writes the record into its encrypted file when that changes the file.
template <typename Record>
void saveRecordFile(Record& record, const std::string& fileName)
{
    kova::TIniFile ini(fileName, true, false);
    record.saveToIni(&ini);
    ini.updateFile();
}

}  // namespace vms_common::kova_core::details
