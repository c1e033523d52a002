// Which settings files the migration to encrypted storage encrypts: all but the ones other programs of
// the installation read in plain text.
#pragma once

#include <string>

// False when the file name, in lower case, contains one of the names kept plain ("vexorclient.ini",
// "settings.xml", ...) anywhere; true otherwise.
bool isEncryptableSettingsFile(const std::string& fileName);
