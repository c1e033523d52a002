#include "common/platform/platform_serial_port.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSerialPort>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace vexor::platform {

namespace {

std::string lowered(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// A plain decimal number without sign, at most 7 digits.
std::optional<int32_t> decimal(const std::string& text)
{
    if (text.empty() || text.size() > 7) {
        return std::nullopt;
    }
    int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// The device opened for a moment, without taking it: open while no one else holds its advisory lock, or -1.
// QSerialPort writes its lock file (with an fdatasync) before it opens the device and removes it again when
// the open fails; a keyboard retried every second on a port that is missing or held by another program would
// write to the disk all day. The probe stays open until QSerialPort has the device, so that a pseudo-terminal
// does not see its last opener go in between.
int openSerialProbe(const std::string& device)
{
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    ::flock(fd, LOCK_UN);
    return fd;
}

}  // namespace

std::optional<SerialSettings> parseSerialSettings(const std::string& text)
{
    SerialSettings settings;
    bool seen[4] = {false, false, false, false};
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        const size_t equals = word.find('=');
        if (equals == std::string::npos) {
            return std::nullopt;
        }
        const std::string key = lowered(word.substr(0, equals));
        const std::string value = lowered(word.substr(equals + 1));
        int index = -1;
        if (key == "baud") {
            const std::optional<int32_t> baud = decimal(value);
            if (!baud || *baud < 50) {
                return std::nullopt;
            }
            settings.baudRate = *baud;
            index = 0;
        } else if (key == "parity") {
            if (value.size() != 1 || std::string("neoms").find(value[0]) == std::string::npos) {
                return std::nullopt;
            }
            settings.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
            index = 1;
        } else if (key == "data") {
            const std::optional<int32_t> bits = decimal(value);
            if (!bits || *bits < 5 || *bits > 8) {
                return std::nullopt;
            }
            settings.dataBits = *bits;
            index = 2;
        } else if (key == "stop") {
            if (value == "1") {
                settings.stopBitsTimesTen = 10;
            } else if (value == "1.5") {
                settings.stopBitsTimesTen = 15;
            } else if (value == "2") {
                settings.stopBitsTimesTen = 20;
            } else {
                return std::nullopt;
            }
            index = 3;
        } else {
            return std::nullopt;
        }
        if (seen[index]) {
            return std::nullopt;
        }
        seen[index] = true;
    }
    if (!(seen[0] && seen[1] && seen[2] && seen[3])) {
        return std::nullopt;
    }
    return settings;
}

std::string comPortDevice(int32_t number)
{
    if (number < 1) {
        return {};
    }
    const std::string variable = "VEXOR_COM" + std::to_string(number);
    if (const char* named = std::getenv(variable.c_str()); named != nullptr && *named != '\0') {
        return named;
    }
    return "/dev/ttyS" + std::to_string(number - 1);
}

struct SerialLine::Private {
    std::unique_ptr<QSerialPort> port;
};

SerialLine::SerialLine() : d_(std::make_unique<Private>())
{
}

SerialLine::~SerialLine()
{
    close();
}

int SerialLine::open(const std::string& device)
{
    close();
    if (device.empty()) {
        return serialOpenFailed;
    }
    // The port's socket notifiers want an event dispatcher on this thread, which a thread Qt did not start
    // gets with its first event loop; the blocking calls used here poll the device themselves.
    if (QCoreApplication::instance() != nullptr && QAbstractEventDispatcher::instance() == nullptr) {
        QEventLoop makesTheDispatcher;
    }
    const int probe = openSerialProbe(device);
    if (probe < 0) {
        return serialOpenFailed;
    }
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(QString::fromStdString(device));
    const bool opened = port->open(QIODevice::ReadWrite);
    ::close(probe);
    if (!opened) {
        return serialOpenFailed;
    }
    // QtSerialPort's lock file and TIOCEXCL do not stop a second opener running as root (or one that
    // finds no lock folder): an advisory lock on the open device does, for every user.
    if (::flock(static_cast<int>(port->handle()), LOCK_EX | LOCK_NB) != 0) {
        port->close();
        return serialOpenFailed;
    }
    d_->port = std::move(port);
    return serialOk;
}

int SerialLine::configure(const SerialSettings& settings)
{
    if (!isOpen()) {
        return serialSettingsRefused;
    }
    QSerialPort& line = *d_->port;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    switch (settings.parity) {
    case 'E':
        parity = QSerialPort::EvenParity;
        break;
    case 'O':
        parity = QSerialPort::OddParity;
        break;
    case 'M':
        parity = QSerialPort::MarkParity;
        break;
    case 'S':
        parity = QSerialPort::SpaceParity;
        break;
    default:
        break;
    }
    const QSerialPort::StopBits stopBits = settings.stopBitsTimesTen == 20   ? QSerialPort::TwoStop
                                           : settings.stopBitsTimesTen == 15 ? QSerialPort::OneAndHalfStop
                                                                             : QSerialPort::OneStop;
    const bool applied = line.setBaudRate(settings.baudRate) &&
                         line.setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits)) &&
                         line.setParity(parity) && line.setStopBits(stopBits) &&
                         line.setFlowControl(QSerialPort::NoFlowControl);
    return applied ? serialOk : serialSettingsRefused;
}

void SerialLine::close()
{
    if (!d_->port) {
        return;
    }
    if (d_->port->isOpen()) {
        d_->port->clear(QSerialPort::AllDirections);
        d_->port->close();
    }
    d_->port.reset();
}

bool SerialLine::isOpen() const
{
    return d_->port && d_->port->isOpen();
}

int32_t SerialLine::read(uint8_t* buffer, int32_t count, int timeoutMs)
{
    if (!isOpen() || count < 0) {
        return -1;
    }
    QSerialPort& line = *d_->port;
    if (line.bytesAvailable() == 0 && !line.waitForReadyRead(timeoutMs)) {
        if (line.error() == QSerialPort::TimeoutError) {
            line.clearError();
            return 0;
        }
        return -1;
    }
    const qint64 got = line.read(reinterpret_cast<char*>(buffer), count);
    return got < 0 ? -1 : static_cast<int32_t>(got);
}

int32_t SerialLine::write(const uint8_t* buffer, int32_t count, int timeoutMs)
{
    if (!isOpen() || count < 0) {
        return -1;
    }
    QSerialPort& line = *d_->port;
    const qint64 queued = line.write(reinterpret_cast<const char*>(buffer), count);
    if (queued < 0) {
        return -1;
    }
    while (line.bytesToWrite() > 0) {
        if (!line.waitForBytesWritten(timeoutMs)) {
            break;
        }
    }
    return static_cast<int32_t>(queued - line.bytesToWrite());
}

}  // namespace vexor::platform
