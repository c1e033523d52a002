#include "client/views/proxies/client_sort_filter_proxy_model.h"

#include "client/views/config/abstract_base_model.h"
#include "client/views/proxies/natural_order.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/text/text_conversions.h"

#include <QRegExp>
#include <QRegularExpression>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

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
                // The pattern is ASCII: against an ASCII text, ignoring case is comparing ASCII lower case.
                if (plainCase == Qt::CaseInsensitive) {
                    foldedPlainText = plainText.toLower().toStdString();
                }
            }
        }
    }

    // Whether the proxy's expression is still the one this was made of.
    bool sameAs(const QSortFilterProxyModel& proxy) const
    {
        // Asked for every row: the equal expressions' pattern is looked at as kept, not copied out again.
        if (!(proxy.filterRegularExpression() == regularExpression)) {
            return false;
        }
        return (!empty && !useRegExp) || proxy.filterRegExp() == regExp;
    }

    // Whether every text this matches also matches the other (made before): both plain texts of the same
    // case sensitivity, this one holding the other.
    bool narrows(const FilterExpression& other) const
    {
        return usePlainText && other.usePlainText && plainCase == other.plainCase &&
               plainText.contains(other.plainText, plainCase);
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
    // The expression's pattern when it is plain text (proxyPlainPattern), and lower-cased (UTF-8, here ASCII) when
    // case is ignored.
    QString plainText;
    std::string foldedPlainText;
    Qt::CaseSensitivity plainCase = Qt::CaseSensitive;
    bool usePlainText = false;
    bool useRegExp = false;
    bool empty = true;
    // Shared by a run of expressions each narrowing the one before: a row one of them missed misses them all.
    uint32_t epoch = 0;
};

// The texts of a flat source's cells, read once per row, column and role. Rows follow the source's
// insertions and removals, a changed row is read again, and any other change (or a record model's revision
// moved without a signal) reads every row again.
class ClientSortFilterProxyModel::CellCache {
public:
    explicit CellCache(const QAbstractItemModel* source)
        : source_(source), records_(qobject_cast<const AbstractBaseModel*>(source)),
          storedTexts_(records_ != nullptr && typeid(*records_) == typeid(AbstractBaseModel) ? records_ : nullptr)
    {
    }

    // Whether the row is one the cache keeps (a row of the source as the cache last heard of it).
    bool covers(int row)
    {
        sync();
        return row >= 0 && row < rows_;
    }

    // The next two for a covered row only.
    const QString& text(int row, int column, int role)
    {
        Column& cells = columnOf(column, role);
        const auto at = static_cast<size_t>(row);
        if ((cells.read[at] & kText) == 0) {
            cells.texts[at] = source_->index(row, column).data(role).toString();
            cells.read[at] |= kText;
        }
        return cells.texts[at];
    }

    // The text with its ASCII letters lower-cased, one byte a letter (a search for an ASCII text in it is a
    // byte search); nullopt when the text is not all ASCII (a letter beyond it may fold to an ASCII one, as
    // the Kelvin sign to "k"). The view lasts until the next text of the column is folded.
    std::optional<std::string_view> asciiFolded(int row, int column, int role)
    {
        Column& cells = columnOf(column, role);
        const auto at = static_cast<size_t>(row);
        if ((cells.read[at] & kFolded) == 0) {
            // One pass over the text, no lower-cased copy of it made first: every row is folded at the first
            // keystroke of a search. A record model's text cell is folded from its stored bytes, which its
            // QString holds one for one where they are ASCII, without making that QString.
            // The column's folded texts lie end to end in one buffer, each row naming its own span: no
            // allocation a row. A row read again (renamed) takes a new span at the end.
            const std::string* stored = storedTexts_ != nullptr && (role == Qt::DisplayRole || role == Qt::EditRole)
                                            ? storedTexts_->storedText(row, column)
                                            : nullptr;
            if (cells.foldedDropped > cells.foldedBytes.size() / 2 + kFoldedSlack) {
                compactFolded(cells);
            }
            const size_t start = cells.foldedBytes.size();
            const bool ascii = stored != nullptr ? foldAscii(*stored, cells.foldedBytes)
                                                 : foldAscii(text(row, column, role), cells.foldedBytes);
            if (ascii) {
                cells.foldedSpans[at] = {start, cells.foldedBytes.size() - start};
            } else {
                cells.foldedBytes.resize(start);
            }
            cells.read[at] |= ascii ? (kFolded | kAscii) : kFolded;
        }
        if ((cells.read[at] & kAscii) == 0) {
            return std::nullopt;
        }
        const FoldedSpan& span = cells.foldedSpans[at];
        return std::string_view(cells.foldedBytes).substr(span.start, span.length);
    }

    // The display text as UTF-8, the form natural order compares.
    const std::string& utf8(int row, int column)
    {
        Column& cells = columnOf(column, Qt::DisplayRole);
        const auto at = static_cast<size_t>(row);
        if ((cells.read[at] & kUtf8) == 0) {
            cells.utf8[at] = text(row, column, Qt::DisplayRole).toStdString();
            cells.read[at] |= kUtf8;
        }
        return cells.utf8[at];
    }

    // Appends the text with its ASCII letters lower-cased to `folded`; false (what was appended left
    // unfinished) at the first character beyond ASCII.
    static bool foldAscii(const std::string& text, std::string& folded)
    {
        for (const char byte : text) {
            const auto c = static_cast<unsigned char>(byte);
            if (c >= 0x80) {
                return false;
            }
            folded.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
        }
        return true;
    }
    static bool foldAscii(const QString& text, std::string& folded)
    {
        for (const QChar character : text) {
            const char16_t c = character.unicode();
            if (c >= 0x80) {
                return false;
            }
            folded.push_back(static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c));
        }
        return true;
    }

    bool missed(int row, uint32_t epoch) const { return missEpochs_[static_cast<size_t>(row)] == epoch; }
    void setMissed(int row, uint32_t epoch) { missEpochs_[static_cast<size_t>(row)] = epoch; }

    void rowsChanged(int first, int last)
    {
        if (!expectedChange() || stale_) {
            return;
        }
        for (int row = std::max(first, 0); row <= last && row < rows_; ++row) {
            const auto at = static_cast<size_t>(row);
            for (Column& cells : columns_) {
                dropFolded(cells, at);
                cells.read[at] = 0;
            }
            missEpochs_[at] = 0;
        }
    }

    void rowsInserted(int first, int last)
    {
        const int count = last - first + 1;
        if (!expectedChange() || stale_ || first < 0 || first > rows_ || count <= 0 ||
            source_->rowCount() != rows_ + count) {
            stale_ = true;
            return;
        }
        const auto at = static_cast<std::ptrdiff_t>(first);
        for (Column& cells : columns_) {
            cells.texts.insert(cells.texts.begin() + at, static_cast<size_t>(count), QString());
            cells.utf8.insert(cells.utf8.begin() + at, static_cast<size_t>(count), std::string());
            cells.foldedSpans.insert(cells.foldedSpans.begin() + at, static_cast<size_t>(count), FoldedSpan());
            cells.read.insert(cells.read.begin() + at, static_cast<size_t>(count), 0);
        }
        missEpochs_.insert(missEpochs_.begin() + at, static_cast<size_t>(count), 0);
        rows_ += count;
    }

    void rowsRemoved(int first, int last)
    {
        const int count = last - first + 1;
        if (!expectedChange() || stale_ || first < 0 || last >= rows_ || count <= 0 ||
            source_->rowCount() != rows_ - count) {
            stale_ = true;
            return;
        }
        const auto from = static_cast<std::ptrdiff_t>(first);
        const auto to = static_cast<std::ptrdiff_t>(last) + 1;
        for (Column& cells : columns_) {
            for (auto at = static_cast<size_t>(from); at < static_cast<size_t>(to); ++at) {
                dropFolded(cells, at);
            }
            cells.texts.erase(cells.texts.begin() + from, cells.texts.begin() + to);
            cells.utf8.erase(cells.utf8.begin() + from, cells.utf8.begin() + to);
            cells.foldedSpans.erase(cells.foldedSpans.begin() + from, cells.foldedSpans.begin() + to);
            cells.read.erase(cells.read.begin() + from, cells.read.begin() + to);
        }
        missEpochs_.erase(missEpochs_.begin() + from, missEpochs_.begin() + to);
        rows_ -= count;
    }

    // Every row is read again when next asked.
    void forget() { stale_ = true; }

private:
    static constexpr uint8_t kText = 1;
    static constexpr uint8_t kUtf8 = 2;
    static constexpr uint8_t kFolded = 4;
    static constexpr uint8_t kAscii = 8;
    // What a column's folded texts may hold that no row names, beyond half of them.
    static constexpr size_t kFoldedSlack = 4096;

    struct FoldedSpan {
        size_t start = 0;
        size_t length = 0;
    };

    struct Column {
        int column = 0;
        int role = 0;
        std::vector<QString> texts;
        std::vector<std::string> utf8;
        // The folded texts of the rows, end to end, and each row's place in them.
        std::string foldedBytes;
        std::vector<FoldedSpan> foldedSpans;
        // The bytes of the buffer that no row names any more.
        size_t foldedDropped = 0;
        std::vector<uint8_t> read;
    };

    // Drops the spans of rows read again or gone from the column's buffer: rows that change again and again
    // (a status read anew every second) would grow it without end.
    static void compactFolded(Column& cells)
    {
        std::string kept;
        for (size_t row = 0; row < cells.foldedSpans.size(); ++row) {
            FoldedSpan& span = cells.foldedSpans[row];
            if ((cells.read[row] & kAscii) != 0) {
                const size_t start = kept.size();
                kept.append(cells.foldedBytes, span.start, span.length);
                span.start = start;
            }
        }
        cells.foldedBytes = std::move(kept);
        cells.foldedDropped = 0;
    }

    // The row's folded text is no longer its own (the row changed or went).
    static void dropFolded(Column& cells, size_t row)
    {
        if ((cells.read[row] & kAscii) != 0) {
            cells.foldedDropped += cells.foldedSpans[row].length;
        }
    }

    // A signalled change of a record model moves its revision by one; more means a change nobody heard.
    bool expectedChange()
    {
        if (records_ == nullptr) {
            return true;
        }
        const bool expected = records_->revision() == revision_ + 1;
        revision_ = records_->revision();
        if (!expected) {
            stale_ = true;
        }
        return expected;
    }

    void sync()
    {
        if (records_ != nullptr && records_->revision() != revision_) {
            stale_ = true;
        }
        if (!stale_) {
            return;
        }
        stale_ = false;
        revision_ = records_ != nullptr ? records_->revision() : 0;
        rows_ = source_->rowCount();
        const auto rows = static_cast<size_t>(rows_);
        for (Column& cells : columns_) {
            cells.texts.assign(rows, QString());
            cells.utf8.assign(rows, std::string());
            cells.foldedBytes.clear();
            cells.foldedDropped = 0;
            cells.foldedSpans.assign(rows, FoldedSpan());
            cells.read.assign(rows, 0);
        }
        missEpochs_.assign(rows, 0);
    }

    Column& columnOf(int column, int role)
    {
        // A filtering or a sort asks for one column row after row.
        if (lastColumn_ != nullptr && lastColumn_->column == column && lastColumn_->role == role) {
            return *lastColumn_;
        }
        for (Column& cells : columns_) {
            if (cells.column == column && cells.role == role) {
                lastColumn_ = &cells;
                return cells;
            }
        }
        Column& added = columns_.emplace_back();
        lastColumn_ = &added;
        added.column = column;
        added.role = role;
        const auto rows = static_cast<size_t>(rows_);
        added.texts.resize(rows);
        added.utf8.resize(rows);
        added.foldedSpans.resize(rows);
        added.read.resize(rows, 0);
        return added;
    }

    const QAbstractItemModel* source_;
    const AbstractBaseModel* records_;
    // The record model when it is one of exactly that class, whose data() shows a text cell's stored bytes
    // (a class made of it may show other texts); else null.
    const AbstractBaseModel* storedTexts_;
    uint64_t revision_ = 0;
    bool stale_ = true;
    int rows_ = 0;
    // A deque: the texts handed out stay where they are when another column is added.
    std::deque<Column> columns_;
    // The column last asked for (a deque's elements stay where they are); null before the first.
    Column* lastColumn_ = nullptr;
    // Per row, the epoch of the expression whose search it last missed; 0 for none.
    std::vector<uint32_t> missEpochs_;
};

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
    filterExpression_.reset();
    // The same source set again (a list shown again) keeps what was read of it: the cache heard every change
    // until now, and its connections are made again at once.
    if (sourceModel == nullptr || sourceModel != this->sourceModel()) {
        cells_.reset();
    }
    orderedSource_ = qobject_cast<AbstractBaseModel*>(sourceModel);
    if (sourceModel != nullptr) {
        // Connected before the base proxy connects its own: a changed row's texts are forgotten before the
        // base filters and sorts it again.
        if (!cells_) {
            cells_ = std::make_unique<CellCache>(sourceModel);
        }
        CellCache* cells = cells_.get();
        sourceConnections_.push_back(connect(sourceModel, &QAbstractItemModel::dataChanged, this,
                                             [cells](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                                                 if (topLeft.parent().isValid()) {
                                                     cells->forget();
                                                 } else {
                                                     cells->rowsChanged(topLeft.row(), bottomRight.row());
                                                 }
                                             }));
        // A flat source's rows reach the cache one by one; rows under a parent (a tree's) read every row again.
        const auto rowsTo = [cells](void (CellCache::*change)(int, int)) {
            return [cells, change](const QModelIndex& parent, int first, int last) {
                if (parent.isValid()) {
                    cells->forget();
                } else {
                    (cells->*change)(first, last);
                }
            };
        };
        sourceConnections_.push_back(
            connect(sourceModel, &QAbstractItemModel::rowsInserted, this, rowsTo(&CellCache::rowsInserted)));
        sourceConnections_.push_back(
            connect(sourceModel, &QAbstractItemModel::rowsRemoved, this, rowsTo(&CellCache::rowsRemoved)));
        auto forgetCells = [cells] { cells->forget(); };
        sourceConnections_.push_back(connect(sourceModel, &QAbstractItemModel::rowsMoved, this, forgetCells));
        sourceConnections_.push_back(connect(sourceModel, &QAbstractItemModel::modelReset, this, forgetCells));
        sourceConnections_.push_back(connect(sourceModel, &QAbstractItemModel::layoutChanged, this, forgetCells));
        sourceConnections_.push_back(connect(sourceModel, &QAbstractItemModel::columnsInserted, this, forgetCells));
        sourceConnections_.push_back(connect(sourceModel, &QAbstractItemModel::columnsRemoved, this, forgetCells));
        sourceConnections_.push_back(connect(sourceModel, &QAbstractItemModel::columnsMoved, this, forgetCells));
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
    // A row that missed the search in the columns before may match in this one.
    filterExpression_.reset();
}

void ClientSortFilterProxyModel::removeBoolFilter(int column)
{
    searchColumns_.remove(column);
    filterExpression_.reset();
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
    filterExpression_.reset();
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

void ClientSortFilterProxyModel::invalidate()
{
    if (cells_) {
        cells_->forget();
    }
    if (orderedSource_ != nullptr) {
        orderedSource_->checkNaturalOrder();
    }
    filterExpression_.reset();
    QSortFilterProxyModel::invalidate();
}

QString ClientSortFilterProxyModel::cellText(int sourceRow, int column, const QModelIndex& sourceParent, int role) const
{
    if (!sourceParent.isValid() && cells_ && cells_->covers(sourceRow)) {
        return cells_->text(sourceRow, column, role);
    }
    return sourceModel()->index(sourceRow, column, sourceParent).data(role).toString();
}

bool ClientSortFilterProxyModel::searchMatches(const FilterExpression& expression, int sourceRow,
                                               const QModelIndex& sourceParent) const
{
    const bool kept = !sourceParent.isValid() && cells_ && cells_->covers(sourceRow);
    if (kept && cells_->missed(sourceRow, expression.epoch)) {
        return false;
    }
    const bool folded = kept && !expression.foldedPlainText.empty();
    for (auto it = searchColumns_.cbegin(); it != searchColumns_.cend(); ++it) {
        if (const std::optional<std::string_view> text =
                folded ? cells_->asciiFolded(sourceRow, it.key(), Qt::DisplayRole) : std::nullopt) {
            if (text->find(expression.foldedPlainText) != std::string_view::npos) {
                return true;
            }
        } else if (expression.matches(cellText(sourceRow, it.key(), sourceParent, Qt::DisplayRole))) {
            return true;
        }
    }
    if (kept) {
        cells_->setMissed(sourceRow, expression.epoch);
    }
    return false;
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
        auto next = std::make_unique<FilterExpression>(*this);
        next->epoch =
            filterExpression_ && next->narrows(*filterExpression_) ? filterExpression_->epoch : ++searchEpochs_;
        filterExpression_ = std::move(next);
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
        const QString cell = cellText(sourceRow, it.key(), sourceParent, Qt::EditRole);
        if (cell.indexOf(it.value(), 0, Qt::CaseInsensitive) < 0) {
            return false;
        }
    }
    for (auto it = exactTexts_.cbegin(); it != exactTexts_.cend(); ++it) {
        const QString cell = cellText(sourceRow, it.key(), sourceParent, Qt::EditRole);
        if (cell.compare(it.value(), Qt::CaseInsensitive) != 0) {
            return false;
        }
    }
    // 2. No excluded text is in its cell (display role).
    for (auto it = excludedTexts_.cbegin(); it != excludedTexts_.cend(); ++it) {
        const QString cell = cellText(sourceRow, it.key(), sourceParent, Qt::DisplayRole);
        if (cell.indexOf(it.value(), 0, Qt::CaseInsensitive) >= 0) {
            return false;
        }
    }
    if (!searchColumns_.isEmpty() || !exclusionSearchColumns_.isEmpty()) {
        const FilterExpression& expression = filterExpression();
        if (!expression.empty) {
            // 3. Some search column matches.
            if (!searchColumns_.isEmpty() && !searchMatches(expression, sourceRow, sourceParent)) {
                return false;
            }
            // 4. Some exclusion search column does not match.
            if (!exclusionSearchColumns_.isEmpty()) {
                bool missed = false;
                for (auto it = exclusionSearchColumns_.cbegin(); it != exclusionSearchColumns_.cend() && !missed;
                     ++it) {
                    missed = !expression.matches(cellText(sourceRow, it.key(), sourceParent, Qt::DisplayRole));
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
    if (sortColumns_.isEmpty() && !orderedSource_.isNull() && left.model() == orderedSource_.data() &&
        right.model() == orderedSource_.data() && left.column() == right.column() &&
        left.column() == orderedSource_->naturalOrderColumn()) {
        // Rows that ascend by this column already: their order is the texts' order.
        return left.row() < right.row();
    }
    // The kept texts of two rows of a flat source; else each comparison reads its cells.
    const bool kept = cells_ && cells_->covers(left.row()) && cells_->covers(right.row());
    if (sortColumns_.isEmpty()) {
        if (kept && !left.parent().isValid() && !right.parent().isValid() && left.model() == sourceModel() &&
            right.model() == sourceModel()) {
            return kova::naturalLess(cells_->utf8(left.row(), left.column()),
                                     cells_->utf8(right.row(), right.column()));
        }
        return views::details::naturalLessText(left.data(Qt::DisplayRole).toString(),
                                               right.data(Qt::DisplayRole).toString());
    }
    if (!kept) {
        return views::details::naturalLessByColumns(sourceModel(), left.row(), right.row(), sortColumnNumbers());
    }
    // As naturalLessByColumns: the first column whose texts differ decides.
    for (const int column : sortColumnNumbers()) {
        const std::string& leftText = cells_->utf8(left.row(), column);
        const std::string& rightText = cells_->utf8(right.row(), column);
        const int order = kova::naturalCompare(leftText, rightText);
        if (order != 0) {
            return order < 0;
        }
    }
    return false;
}
