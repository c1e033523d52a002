#include "client/views/proxies/client_sort_filter_proxy_model.h"

#include "client/views/proxies/natural_order.h"
#include "client/widgets/helpers/ui_helpers.h"

#include <QRegExp>
#include <QRegularExpression>

namespace {

// Whether a pattern matches exactly the texts that contain it, letter case aside where the expression ignores
// case: it is ASCII without a character the expression syntax gives a meaning, and no option but
// case-insensitivity changes how it matches (the extended syntax, which gives blanks and '#' one, is such an
// option). Typed into a search field, a name nearly always is such a pattern, and finding it as a text costs
// a fraction of running the expression over each row.
bool proxyPlainPattern(const QRegularExpression& expression)
{
    const QRegularExpression::PatternOptions options = expression.patternOptions();
    if ((options & ~QRegularExpression::PatternOptions(QRegularExpression::CaseInsensitiveOption)) != 0) {
        return false;
    }
    for (const QChar c : expression.pattern()) {
        if (c.unicode() >= 0x80 || QStringView(u"\\^$.|?*+()[]{}").contains(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The proxy's filter expression for one row: whichever of the QRegularExpression and the QRegExp is set
// (setting one empties the other). The shared QRegularExpression is looked at first, as it costs no copy.
struct ClientSortFilterProxyModel::FilterExpression {
    explicit FilterExpression(const QSortFilterProxyModel& proxy) : regularExpression(proxy.filterRegularExpression())
    {
        if (regularExpression.pattern().isEmpty()) {
            regExp = proxy.filterRegExp();
            useRegExp = !regExp.pattern().isEmpty();
            empty = !useRegExp;
        } else {
            empty = false;
            if (proxyPlainPattern(regularExpression)) {
                plainText = regularExpression.pattern();
                plainCase = (regularExpression.patternOptions() & QRegularExpression::CaseInsensitiveOption) != 0
                                ? Qt::CaseInsensitive
                                : Qt::CaseSensitive;
                usePlainText = true;
            }
        }
    }

    // Whether the proxy's expression is still the one this was made of.
    bool sameAs(const QSortFilterProxyModel& proxy) const
    {
        const QRegularExpression current = proxy.filterRegularExpression();
        if (!(current == regularExpression)) {
            return false;
        }
        return !current.pattern().isEmpty() || proxy.filterRegExp() == regExp;
    }

    // Found anywhere in the text.
    bool matches(const QString& text) const
    {
        if (useRegExp) {
            return regExp.indexIn(text) >= 0;
        }
        if (usePlainText) {
            return text.contains(plainText, plainCase);
        }
        return regularExpression.match(text).hasMatch();
    }

    QRegExp regExp;
    QRegularExpression regularExpression;
    // The expression's pattern when it is plain text (proxyPlainPattern).
    QString plainText;
    Qt::CaseSensitivity plainCase = Qt::CaseSensitive;
    bool usePlainText = false;
    bool useRegExp = false;
    bool empty = true;
};

namespace {

QString proxyCellText(const QAbstractItemModel* source, int row, int column, const QModelIndex& parent, int role)
{
    return source->index(row, column, parent).data(role).toString();
}

}  // namespace

ClientSortFilterProxyModel::ClientSortFilterProxyModel(QObject* parent) : QSortFilterProxyModel(parent)
{
}

ClientSortFilterProxyModel::~ClientSortFilterProxyModel() = default;

void ClientSortFilterProxyModel::setSourceModel(QAbstractItemModel* sourceModel)
{
    for (const QMetaObject::Connection& connection : sourceConnections_) {
        disconnect(connection);
    }
    sourceConnections_.clear();
    forgetColumnNumbers();
    if (sourceModel != nullptr) {
        // The columns found by header text change with the source's headers and columns.
        auto forget = [this] { forgetColumnNumbers(); };
        sourceConnections_.push_back(connect(sourceModel, &QAbstractItemModel::headerDataChanged, this, forget));
        sourceConnections_.push_back(connect(sourceModel, &QAbstractItemModel::modelReset, this, forget));
        sourceConnections_.push_back(connect(sourceModel, &QAbstractItemModel::layoutChanged, this, forget));
        sourceConnections_.push_back(connect(sourceModel, &QAbstractItemModel::columnsInserted, this, forget));
        sourceConnections_.push_back(connect(sourceModel, &QAbstractItemModel::columnsRemoved, this, forget));
        sourceConnections_.push_back(connect(sourceModel, &QAbstractItemModel::columnsMoved, this, forget));
    }
    QSortFilterProxyModel::setSourceModel(sourceModel);
}

void ClientSortFilterProxyModel::storeText(int column, const QString& text, bool exclude)
{
    (exclude ? excludedTexts_ : includedTexts_).insert(column, text);
}

void ClientSortFilterProxyModel::setTextFilter(int column, const QString& text, bool exclude)
{
    if (column < 0 || text.isEmpty()) {
        return;
    }
    storeText(column, text, exclude);
    invalidateFilter();
}

void ClientSortFilterProxyModel::setExactTextFilter(int column, const QString& text)
{
    if (column < 0) {
        return;
    }
    if (text.isEmpty()) {
        exactTexts_.remove(column);
    } else {
        exactTexts_.insert(column, text);
    }
    invalidateFilter();
}

void ClientSortFilterProxyModel::storeTextFilter(int column, const QString& text, bool exclude)
{
    if (column < 0 || text.isEmpty()) {
        return;
    }
    storeText(column, text, exclude);
}

void ClientSortFilterProxyModel::removeTextFilter(int column, bool exclude)
{
    (exclude ? excludedTexts_ : includedTexts_).remove(column);
}

void ClientSortFilterProxyModel::setBoolFilter(int column, bool exclude)
{
    if (column < 0) {
        return;
    }
    (exclude ? exclusionSearchColumns_ : searchColumns_).insert(column, true);
}

void ClientSortFilterProxyModel::removeBoolFilter(int column)
{
    searchColumns_.remove(column);
}

void ClientSortFilterProxyModel::storeSubType(int subType, bool enabled, bool exclude)
{
    (exclude ? excludedSubTypes_ : includedSubTypes_).insert(subType, enabled);
}

void ClientSortFilterProxyModel::setSubTypeFilter(int subType, bool enabled, bool exclude)
{
    if (subType == -1) {
        return;
    }
    storeSubType(subType, enabled, exclude);
    invalidateFilter();
}

void ClientSortFilterProxyModel::storeSubTypeFilter(int subType, bool enabled, bool exclude)
{
    if (subType == -1) {
        return;
    }
    storeSubType(subType, enabled, exclude);
}

void ClientSortFilterProxyModel::removeSubTypeFilter(int subType, bool exclude)
{
    (exclude ? excludedSubTypes_ : includedSubTypes_).remove(subType);
}

void ClientSortFilterProxyModel::resetFilters()
{
    for (bool& enabled : includedSubTypes_) {
        enabled = true;
    }
    for (bool& enabled : excludedSubTypes_) {
        enabled = true;
    }
    setFilterRegExp(QString());
}

void ClientSortFilterProxyModel::clearFilters()
{
    includedTexts_.clear();
    exactTexts_.clear();
    excludedTexts_.clear();
    searchColumns_.clear();
    exclusionSearchColumns_.clear();
    includedSubTypes_.clear();
    excludedSubTypes_.clear();
}

void ClientSortFilterProxyModel::setSortColumns(const QStringList& columns)
{
    sortColumns_ = columns;
    sortColumnNumbersValid_ = false;
}

void ClientSortFilterProxyModel::invalidateFilter()
{
    QSortFilterProxyModel::invalidateFilter();
}

int ClientSortFilterProxyModel::rowSubType(int sourceRow, const QModelIndex& sourceParent) const
{
    const QAbstractItemModel* source = sourceModel();
    if (!subTypeColumnValid_) {
        subTypeColumn_ = columnIndex(source, QStringLiteral("SubType"));
        subTypeColumnValid_ = true;
    }
    return source->index(sourceRow, subTypeColumn_, sourceParent).data(Qt::DisplayRole).toInt();
}

const ClientSortFilterProxyModel::FilterExpression& ClientSortFilterProxyModel::filterExpression() const
{
    if (!filterExpression_ || !filterExpression_->sameAs(*this)) {
        filterExpression_ = std::make_unique<FilterExpression>(*this);
    }
    return *filterExpression_;
}

bool ClientSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QAbstractItemModel* source = sourceModel();
    if (source == nullptr) {
        return true;
    }
    // 1. Every included text is in its cell (edit role).
    for (auto it = includedTexts_.cbegin(); it != includedTexts_.cend(); ++it) {
        const QString cell = proxyCellText(source, sourceRow, it.key(), sourceParent, Qt::EditRole);
        if (cell.indexOf(it.value(), 0, Qt::CaseInsensitive) < 0) {
            return false;
        }
    }
    for (auto it = exactTexts_.cbegin(); it != exactTexts_.cend(); ++it) {
        const QString cell = proxyCellText(source, sourceRow, it.key(), sourceParent, Qt::EditRole);
        if (cell.compare(it.value(), Qt::CaseInsensitive) != 0) {
            return false;
        }
    }
    // 2. No excluded text is in its cell (display role).
    for (auto it = excludedTexts_.cbegin(); it != excludedTexts_.cend(); ++it) {
        const QString cell = proxyCellText(source, sourceRow, it.key(), sourceParent, Qt::DisplayRole);
        if (cell.indexOf(it.value(), 0, Qt::CaseInsensitive) >= 0) {
            return false;
        }
    }
    if (!searchColumns_.isEmpty() || !exclusionSearchColumns_.isEmpty()) {
        const FilterExpression& expression = filterExpression();
        if (!expression.empty) {
            // 3. Some search column matches.
            if (!searchColumns_.isEmpty()) {
                bool found = false;
                for (auto it = searchColumns_.cbegin(); it != searchColumns_.cend() && !found; ++it) {
                    found =
                        expression.matches(proxyCellText(source, sourceRow, it.key(), sourceParent, Qt::DisplayRole));
                }
                if (!found) {
                    return false;
                }
            }
            // 4. Some exclusion search column does not match.
            if (!exclusionSearchColumns_.isEmpty()) {
                bool missed = false;
                for (auto it = exclusionSearchColumns_.cbegin(); it != exclusionSearchColumns_.cend() && !missed;
                     ++it) {
                    missed =
                        !expression.matches(proxyCellText(source, sourceRow, it.key(), sourceParent, Qt::DisplayRole));
                }
                if (!missed) {
                    return false;
                }
            }
        }
    }
    if (includedSubTypes_.isEmpty() && excludedSubTypes_.isEmpty()) {
        return true;
    }
    const int subType = rowSubType(sourceRow, sourceParent);
    // 5. The sub-type is one of the enabled included ones.
    if (!includedSubTypes_.isEmpty()) {
        bool included = false;
        for (auto it = includedSubTypes_.cbegin(); it != includedSubTypes_.cend() && !included; ++it) {
            included = it.value() && it.key() == subType;
        }
        if (!included) {
            return false;
        }
    }
    // 6. Some enabled excluded sub-type differs from the row's.
    if (!excludedSubTypes_.isEmpty()) {
        bool differs = false;
        for (auto it = excludedSubTypes_.cbegin(); it != excludedSubTypes_.cend() && !differs; ++it) {
            differs = it.value() && it.key() != subType;
        }
        if (!differs) {
            return false;
        }
    }
    return true;
}

const std::vector<int>& ClientSortFilterProxyModel::sortColumnNumbers() const
{
    if (!sortColumnNumbersValid_) {
        sortColumnNumbers_ = views::details::sortColumnNumbers(sourceModel(), sortColumns_);
        sortColumnNumbersValid_ = true;
    }
    return sortColumnNumbers_;
}

bool ClientSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (sortColumns_.isEmpty()) {
        return views::details::naturalLessText(left.data(Qt::DisplayRole).toString(),
                                               right.data(Qt::DisplayRole).toString());
    }
    return views::details::naturalLessByColumns(sourceModel(), left.row(), right.row(), sortColumnNumbers());
}
