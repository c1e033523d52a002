#include "client/views/inputs/ip_address_edit.h"

#include "common/model/functions/model_functions.h"

#include <QStringList>

#include <algorithm>

IpAddressEdit::IpAddressEdit(QWidget* parent) : QCustomLineEdit(parent)
{
    setInputMask(QStringLiteral("000.000.000.000"));
}

bool IpAddressEdit::isEmpty() const
{
    const QString current = text();
    return current.isEmpty() || current == QLatin1String("...");
}

bool IpAddressEdit::isComplete() const
{
    const QStringList octets = text().split(QLatin1Char('.'), Qt::KeepEmptyParts);
    return std::none_of(octets.begin(), octets.end(), [](const QString& octet) { return octet.isEmpty(); });
}

QString IpAddressEdit::address() const
{
    return isEmpty() ? QString() : text();
}

bool IpAddressEdit::isValid() const
{
    return vms_common::kova_core::isValidIpAddress(address().toStdString(), multicast);
}
