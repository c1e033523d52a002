#include "client/macros/editors/rows/macro_row_fills.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QPixmap>

#include <QHash>
#include <QString>

#include <algorithm>

namespace {

// Texts measured before are not shaped again: a row refills its lists on every change of its model, and a
// list of a site's cameras holds thousands of the same names each time. The widths are kept per font (its
// key and the height its metrics give, which follows the screen's resolution); the whole store is dropped
// when it grows past its bound, so a client that sees ever new names does not grow without end.
constexpr int kMeasuredTextsBound = 100000;

struct MeasuredTexts {
    QHash<QString, QHash<QString, int>> widthsByFont;
    int count = 0;
};

MeasuredTexts& measuredTexts()
{
    static MeasuredTexts texts;
    return texts;
}

// The text's bounding width in the metrics' font, fontKey naming that font.
int comboTextWidth(const QFontMetrics& metrics, const QString& fontKey, const QString& text)
{
    MeasuredTexts& texts = measuredTexts();
    QHash<QString, int>& widths = texts.widthsByFont[fontKey];
    const auto found = widths.constFind(text);
    if (found != widths.constEnd()) {
        return found.value();
    }
    const int width = metrics.boundingRect(text).width();
    if (texts.count >= kMeasuredTextsBound) {
        texts.widthsByFont.clear();
        texts.count = 0;
        texts.widthsByFont[fontKey].insert(text, width);
    } else {
        widths.insert(text, width);
    }
    ++texts.count;
    return width;
}

}  // namespace

void comboPopupWidth(QComboBox* combo)
{
    const QFont& font = combo->font();
    const QFontMetrics metrics(font);
    const QString fontKey = font.key() + QLatin1Char('/') + QString::number(metrics.height());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i) {
        widest = std::max(widest, comboTextWidth(metrics, fontKey, combo->itemText(i)));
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
