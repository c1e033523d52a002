#include "client/macros/editors/rows/macro_row_fills.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QPixmap>

#include <algorithm>

void comboPopupWidth(QComboBox* combo)
{
    const QFontMetrics metrics(combo->font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i) {
        widest = std::max(widest, metrics.boundingRect(combo->itemText(i)).width());
    }
    combo->view()->setMinimumWidth(widest + 20);
}

QIcon colorSwatch(const QColor& color)
{
    QPixmap swatch(16, 16);
    swatch.fill(color);
    return QIcon(swatch);
}

void MacroRowFillCounts::count(const QComboBox* combo)
{
    ++counts_[combo->objectName().toStdString()];
}

int MacroRowFillCounts::of(const std::string& objectName) const
{
    const auto found = counts_.find(objectName);
    return found == counts_.end() ? 0 : found->second;
}
