// The FTP upload settings of one recording server (on or off, server, port, account, target folder), kept
// by the server's connection object and copied into the server settings screen. They travel as section
// "FTP" of an ini text that the server and this client encipher with the site key set; a local copy on
// disk is enciphered with this client's own set.
//
//   TFtpSettings ftp;
//   ftp.loadFromText(textFromServer);     // under the record's write lock
//   { ftp.lockRead(); model.host = ftp.host; ftp.unlockRead(); }
//
// loadFromIni and assignment take the write lock, saveToIni the read lock; the setters take none and are
// for the owning thread. Readers elsewhere hold lockRead around their copy. The password is never logged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kova {
class TIniFile;
class TReadWriteLock;
}  // namespace kova

namespace vms_common::kova_core {

class TFtpSettings {
public:
    TFtpSettings();
    TFtpSettings(const TFtpSettings&) = delete;
    // Under this record's write lock: every field but modified.
    TFtpSettings& operator=(const TFtpSettings& other);
    ~TFtpSettings();

    // Section "FTP": FTPActive, FTPHost, FTPPort, FTPUserName, FTPPassword, FTPPath; missing keys give the
    // defaults, a port outside 0 to 65535 gives 21 (logged). Exceptions are logged and end the read.
    void loadFromIni(kova::TIniFile& ini);
    void saveToIni(kova::TIniFile& ini);
    // A text from the server, deciphered with the site set; a text that carries the enciphered prefix but
    // does not decipher changes nothing (false).
    bool loadFromText(const std::string& text);
    // The text for the server, enciphered with the site set; empty (logged) without a site set.
    std::string toText();
    // The file named by fileName, enciphered with the local set.
    void loadFromFile();
    // Keeps the file's other sections; false when it could not be written.
    bool saveToFile();

    void setActive(bool value);
    void setHost(const std::string& value);
    void setUserName(const std::string& value);
    void setPassword(const std::string& value);

    void lockRead();
    void unlockRead();
    void lockWrite();
    void unlockWrite();

    std::string fileName;
    bool active = false;
    std::string host;
    uint16_t port = 21;
    std::string userName;
    std::string password;
    std::string path;
    bool modified = false;

private:
    std::unique_ptr<kova::TReadWriteLock> lock_;
};

}  // namespace vms_common::kova_core
