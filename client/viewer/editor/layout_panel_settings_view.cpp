/*
 * Gives the manager and its settings groups shared helpers for optional callbacks, UTF-8 text and
 * numeric fields.
 */
#include "client/viewer/editor/layout_panel_settings_view.h"

#include <QByteArray>

void layoutManagerFire(const std::function<void()>& callback)
{
    if (callback) {
        callback();
    }
}

QString layoutManagerText(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

std::string layoutManagerUtf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

int layoutManagerNumber(const QString& text)
{
    bool ok = false;
    // Surrounding spaces are accepted but trailing text is not: " 12 " gives 12, "12px" gives 0.
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

uint32_t layoutManagerUnsigned(const QString& text)
{
    bool ok = false;
    // Signed or oversized input fails too, so "-5" gives 0.
    const uint32_t value = text.trimmed().toUInt(&ok, 10);
    return ok ? value : 0;
}
