#include "tests/screen_walk/screen_walk.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace vexor::test {

namespace {

// Fills a cell's style option from the model's roles exactly as the default delegate does.
class ScreenWalkCellOptions : public QStyledItemDelegate {
public:
    void fill(QStyleOptionViewItem* option, const QModelIndex& index) const { initStyleOption(option, index); }
};

struct ScreenWalkText {
    QString font;
    int width = 0;
    int height = 0;
    // The part of the height a cut may take before the text no longer reads (the descenders).
    int slack = 0;
};

// What a button or a tab shows of a text with mnemonics: "&Save" reads "Save", "&&" reads "&".
QString screenWalkWithoutMnemonic(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        shown.append(text.at(i));
    }
    return shown;
}

QString screenWalkFontName(const QFont& font)
{
    const QFontInfo info(font);
    return QStringLiteral("%1 %2px%3")
        .arg(info.family())
        .arg(info.pixelSize())
        .arg(info.bold() ? QStringLiteral(" bold") : QString());
}

ScreenWalkText screenWalkPlainText(const QFont& font, const QString& text)
{
    const QFontMetrics metrics(font);
    ScreenWalkText measured;
    measured.font = screenWalkFontName(font);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        measured.width = std::max(measured.width, metrics.horizontalAdvance(line));
    }
    measured.height = metrics.lineSpacing() * (static_cast<int>(lines.size()) - 1) + metrics.height();
    measured.slack = metrics.descent();
    return measured;
}

// A wrapped text's height at the given width; its width is that of its longest word when that is wider.
ScreenWalkText screenWalkWrappedText(const QFont& font, const QString& text, int width)
{
    const QFontMetrics metrics(font);
    ScreenWalkText measured;
    measured.font = screenWalkFontName(font);
    const int flags = static_cast<int>(Qt::TextWordWrap) | static_cast<int>(Qt::AlignLeft | Qt::AlignTop);
    const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(width, 1), 1 << 20), flags, text);
    measured.height = bounds.height();
    measured.width = std::min(bounds.width(), width);
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        measured.width = std::max(measured.width, metrics.horizontalAdvance(word));
    }
    measured.slack = metrics.descent();
    return measured;
}

ScreenWalkText screenWalkRichText(const QFont& font, const QString& html, bool wrapped, int width)
{
    QTextDocument document;
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setHtml(html);
    ScreenWalkText measured;
    measured.font = screenWalkFontName(font);
    if (wrapped) {
        document.setTextWidth(std::max(width, 1));
        measured.width = std::max(static_cast<int>(document.idealWidth() + 0.999), 0);
        measured.width = std::min(measured.width, width);
    } else {
        measured.width = static_cast<int>(document.idealWidth() + 0.999);
    }
    measured.height = static_cast<int>(document.size().height() + 0.999);
    measured.slack = QFontMetrics(font).descent();
    return measured;
}

class ScreenWalker {
public:
    ScreenWalker(QWidget* root, const ScreenWalkOptions& options) : root_(root), options_(options) {}

    ScreenWalk run()
    {
        visit(root_);
        findOverlaps();
        return std::move(walk_);
    }

private:
    struct Owned {
        const QWidget* owner = nullptr;
        size_t caption = 0;
    };

    bool shown(const QWidget* widget) const
    {
        return root_->isVisible() ? widget->isVisible() : (widget == root_ || widget->isVisibleTo(root_));
    }

    QString pathOf(const QWidget* widget) const
    {
        QStringList parts;
        for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
            parts.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                    : w->objectName());
            if (w == root_) {
                break;
            }
        }
        return parts.join(QLatin1Char('/'));
    }

    // The widget's rectangle (or a part of it) in the root's coordinates, cut to what its parents show.
    QRect visibleInRoot(const QWidget* widget, const QRect& local) const
    {
        QRect visible(widget->mapTo(root_, local.topLeft()), local.size());
        for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
            visible &= QRect(w == root_ ? QPoint(0, 0) : w->mapTo(root_, QPoint(0, 0)), w->size());
            if (w == root_) {
                break;
            }
        }
        return visible;
    }

    QRect inRoot(const QWidget* widget, const QRect& local) const
    {
        return QRect(widget->mapTo(root_, local.topLeft()), local.size());
    }

    void visit(QWidget* widget)
    {
        if (!shown(widget) || (widget != root_ && widget->isWindow())) {
            return;
        }
        if (visibleInRoot(widget, widget->rect()).isEmpty()) {
            return;
        }
        widget->ensurePolished();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            addLabel(label);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            addButton(button);
        } else if (auto* bar = qobject_cast<QTabBar*>(widget)) {
            addTabs(bar);
        } else if (auto* header = qobject_cast<QHeaderView*>(widget)) {
            addHeader(header);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            addCells(view);
        }
        const QObjectList children = widget->children();
        for (QObject* child : children) {
            if (auto* childWidget = qobject_cast<QWidget*>(child)) {
                visit(childWidget);
            }
        }
    }

    bool ignored(const QString& path) const
    {
        return std::any_of(options_.ignored.begin(), options_.ignored.end(),
                           [&](const QRegularExpression& pattern) { return pattern.match(path).hasMatch(); });
    }

    // Records a caption drawn by owner: its text measured, its rectangle (in owner's coordinates) and where the
    // text lands in it.
    void add(const QWidget* owner, CaptionKind kind, const QString& path, const QString& text,
             const ScreenWalkText& measured, const QRect& available, Qt::Alignment alignment, bool wrapped)
    {
        ScreenCaption caption;
        caption.kind = kind;
        caption.path = path;
        caption.text = text;
        caption.textWidth = measured.width;
        caption.textHeight = measured.height;
        caption.font = measured.font;
        caption.rect = inRoot(owner, available);
        const QSize drawn(std::min(measured.width, available.width()), std::min(measured.height, available.height()));
        const QRect local = QStyle::alignedRect(owner->layoutDirection(), alignment, drawn, available);
        caption.textRect = visibleInRoot(owner, local);
        const bool tooWide = measured.width > available.width() + options_.tolerance;
        const bool tooTall = measured.height - (wrapped ? 0 : measured.slack) > available.height() + options_.tolerance;
        caption.cut = tooWide || tooTall;
        const bool skip = ignored(path);
        if (caption.cut && !skip) {
            walk_.problems.push_back(
                {ScreenFault::CutText, QStringLiteral("%1 %2 \"%3\": text %4x%5 in %6x%7")
                                           .arg(QString::fromLatin1(captionKindName(kind)), path, text)
                                           .arg(measured.width)
                                           .arg(measured.height)
                                           .arg(available.width())
                                           .arg(available.height())});
        }
        if (!skip && !caption.textRect.isEmpty()) {
            // A text that is its widget's own object name was never filled in, unless the name is one
            // capitalised word: a check box "Live" named after the right it stands for says what it means.
            static const QRegularExpression word(QStringLiteral("^[A-Z][a-z]+$"));
            const bool ownName =
                !owner->objectName().isEmpty() && text == owner->objectName() && !word.match(text).hasMatch();
            if (looksLikePlaceholder(text, options_.placeholders) || ownName) {
                walk_.problems.push_back(
                    {ScreenFault::Placeholder, QStringLiteral("%1 %2 shows the placeholder \"%3\"")
                                                   .arg(QString::fromLatin1(captionKindName(kind)), path, text)});
            }
        }
        walk_.captions.push_back(caption);
        if (!skip) {
            owned_.push_back({owner, walk_.captions.size() - 1});
        }
    }

    void addLabel(QLabel* label)
    {
        if (label->text().isEmpty() || label->pixmap(Qt::ReturnByValue).isNull() == false ||
            label->movie() != nullptr) {
            return;
        }
        QRect available = label->contentsRect();
        const int margin = label->margin();
        available.adjust(margin, margin, -margin, -margin);
        int indent = label->indent();
        if (indent < 0) {
            indent = label->frameWidth() > 0 ? QFontMetrics(label->font()).horizontalAdvance(QLatin1Char('x')) / 2 : 0;
        }
        const Qt::Alignment alignment = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
        if (indent > 0) {
            if (alignment & Qt::AlignLeft) {
                available.setLeft(available.left() + indent);
            } else if (alignment & Qt::AlignRight) {
                available.setRight(available.right() - indent);
            }
            if (alignment & Qt::AlignTop) {
                available.setTop(available.top() + indent);
            } else if (alignment & Qt::AlignBottom) {
                available.setBottom(available.bottom() - indent);
            }
        }
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        QString text = label->text();
        if (!rich && label->buddy() != nullptr) {
            text = screenWalkWithoutMnemonic(text);
        }
        ScreenWalkText measured;
        if (rich) {
            measured = screenWalkRichText(label->font(), text, label->wordWrap(), available.width());
            QTextDocument plain;
            plain.setHtml(text);
            text = plain.toPlainText();
        } else if (label->wordWrap()) {
            measured = screenWalkWrappedText(label->font(), text, available.width());
        } else {
            measured = screenWalkPlainText(label->font(), text);
        }
        if (text.trimmed().isEmpty()) {
            return;
        }
        add(label, CaptionKind::Label, pathOf(label), text, measured, available, alignment, label->wordWrap());
    }

    void addButton(QAbstractButton* button)
    {
        const QString text = screenWalkWithoutMnemonic(button->text());
        if (text.isEmpty()) {
            return;
        }
        QStyle* style = button->style();
        const int iconSpace = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        ScreenWalkText measured = screenWalkPlainText(button->font(), text);
        QRect available;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        if (auto* push = qobject_cast<QPushButton*>(button)) {
            QStyleOptionButton option;
            option.initFrom(push);
            option.text = text;
            option.icon = push->icon();
            option.iconSize = push->iconSize();
            if (push->isFlat()) {
                option.features |= QStyleOptionButton::Flat;
            }
            if (push->menu() != nullptr) {
                option.features |= QStyleOptionButton::HasMenu;
            }
            if (push->isDefault()) {
                option.features |= QStyleOptionButton::DefaultButton;
            }
            if (push->autoDefault()) {
                option.features |= QStyleOptionButton::AutoDefaultButton;
            }
            available = style->subElementRect(QStyle::SE_PushButtonContents, &option, push);
            if (push->menu() != nullptr) {
                available.setWidth(available.width() -
                                   style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, push));
            }
            alignment = Qt::AlignCenter;
        } else if (qobject_cast<QCheckBox*>(button) != nullptr || qobject_cast<QRadioButton*>(button) != nullptr) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = text;
            option.icon = button->icon();
            option.iconSize = button->iconSize();
            const bool check = qobject_cast<QCheckBox*>(button) != nullptr;
            available = style->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
                                              &option, button);
        } else if (auto* tool = qobject_cast<QToolButton*>(button)) {
            Qt::ToolButtonStyle shownStyle = tool->toolButtonStyle();
            if (shownStyle == Qt::ToolButtonFollowStyle) {
                shownStyle =
                    static_cast<Qt::ToolButtonStyle>(style->styleHint(QStyle::SH_ToolButtonStyle, nullptr, tool));
            }
            if (shownStyle == Qt::ToolButtonIconOnly && !tool->icon().isNull()) {
                return;
            }
            QStyleOptionToolButton option;
            option.initFrom(tool);
            option.text = text;
            option.icon = tool->icon();
            option.iconSize = tool->iconSize();
            option.toolButtonStyle = shownStyle;
            option.subControls = QStyle::SC_ToolButton;
            const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, tool);
            available = style->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, tool)
                            .adjusted(frame, frame, -frame, -frame);
            if (shownStyle == Qt::ToolButtonTextUnderIcon && !tool->icon().isNull()) {
                available.setTop(available.top() + tool->iconSize().height());
            }
            if (shownStyle == Qt::ToolButtonTextBesideIcon) {
                measured.width += iconSpace;
            }
            add(tool, CaptionKind::Button, pathOf(tool), text, measured, available, Qt::AlignCenter, false);
            return;
        } else {
            return;
        }
        measured.width += iconSpace;
        add(button, CaptionKind::Button, pathOf(button), text, measured, available, alignment, false);
    }

    void addTabs(QTabBar* bar)
    {
        QStyle* style = bar->style();
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i)) {
                continue;
            }
            const QString text = screenWalkWithoutMnemonic(bar->tabText(i));
            if (text.isEmpty()) {
                continue;
            }
            QStyleOptionTab option;
            option.initFrom(bar);
            option.rect = bar->tabRect(i);
            option.text = text;
            option.icon = bar->tabIcon(i);
            option.iconSize = bar->iconSize();
            option.shape = bar->shape();
            option.documentMode = bar->documentMode();
            if (i == bar->currentIndex()) {
                option.state |= QStyle::State_Selected;
            }
            if (QWidget* left = bar->tabButton(i, QTabBar::LeftSide)) {
                option.leftButtonSize = left->size();
            }
            if (QWidget* right = bar->tabButton(i, QTabBar::RightSide)) {
                option.rightButtonSize = right->size();
            }
            QRect available = style->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
            ScreenWalkText measured = screenWalkPlainText(bar->font(), text);
            const bool vertical = bar->shape() == QTabBar::RoundedWest || bar->shape() == QTabBar::RoundedEast ||
                                  bar->shape() == QTabBar::TriangularWest || bar->shape() == QTabBar::TriangularEast;
            if (vertical) {
                std::swap(measured.width, measured.height);
                measured.slack = 0;
            }
            add(bar, CaptionKind::Tab, pathOf(bar) + QStringLiteral("[tab %1]").arg(i), text, measured, available,
                Qt::AlignCenter, false);
        }
    }

    void addHeader(QHeaderView* header)
    {
        QAbstractItemModel* model = header->model();
        if (model == nullptr || header->orientation() != Qt::Horizontal) {
            return;
        }
        QWidget* viewport = header->viewport();
        QStyle* style = header->style();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (logical < 0 || header->isSectionHidden(logical) || header->sectionSize(logical) <= 0) {
                continue;
            }
            const QRect sectionRect(header->sectionViewportPosition(logical), 0, header->sectionSize(logical),
                                    viewport->height());
            if (!sectionRect.intersects(viewport->rect())) {
                continue;
            }
            const QString text = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
            if (text.isEmpty()) {
                continue;
            }
            const QVariant fontData = model->headerData(logical, Qt::Horizontal, Qt::FontRole);
            const QFont font = fontData.canConvert<QFont>() ? qvariant_cast<QFont>(fontData) : header->font();
            QStyleOptionHeader option;
            option.initFrom(header);
            option.state |= QStyle::State_Horizontal;
            option.rect = sectionRect;
            option.section = logical;
            option.text = text;
            option.orientation = Qt::Horizontal;
            const QVariant alignmentData = model->headerData(logical, Qt::Horizontal, Qt::TextAlignmentRole);
            option.textAlignment =
                alignmentData.isValid() ? Qt::Alignment(alignmentData.toInt()) : header->defaultAlignment();
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == logical) {
                option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                                          : QStyleOptionHeader::SortUp;
            }
            QRect available = style->subElementRect(QStyle::SE_HeaderLabel, &option, header);
            const QVariant decoration = model->headerData(logical, Qt::Horizontal, Qt::DecorationRole);
            if (decoration.isValid() && !decoration.isNull()) {
                available.setLeft(available.left() + style->pixelMetric(QStyle::PM_SmallIconSize, &option, header) +
                                  style->pixelMetric(QStyle::PM_HeaderMargin, &option, header));
            }
            add(viewport, CaptionKind::HeaderSection, pathOf(header) + QStringLiteral("[section %1]").arg(logical),
                text, screenWalkPlainText(font, text), available, option.textAlignment, false);
        }
    }

    void addCell(QAbstractItemView* view, const QModelIndex& index)
    {
        if (view->indexWidget(index) != nullptr) {
            return;
        }
        QWidget* viewport = view->viewport();
        const QRect cellRect = view->visualRect(index);
        if (cellRect.isEmpty() || !cellRect.intersects(viewport->rect())) {
            return;
        }
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.state &= ~QStyle::State_MouseOver;
        option.font = view->font();
        const int iconSize = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
        option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(iconSize, iconSize);
        option.decorationPosition = QStyleOptionViewItem::Left;
        option.decorationAlignment = Qt::AlignCenter;
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.textElideMode = view->textElideMode();
        option.rect = cellRect;
        bool wrapped = false;
        if (auto* table = qobject_cast<QTableView*>(view)) {
            wrapped = table->wordWrap();
        } else if (auto* tree = qobject_cast<QTreeView*>(view)) {
            wrapped = tree->wordWrap();
        } else if (auto* list = qobject_cast<QListView*>(view)) {
            wrapped = list->wordWrap();
        }
        if (wrapped) {
            option.features |= QStyleOptionViewItem::WrapText;
        }
        cellOptions_.fill(&option, index);
        if (option.text.isEmpty()) {
            return;
        }
        const QString text = option.text;
        // The cell less what the default delegate draws before its text (the check box, the decoration) and the
        // text's own margins. (The style's text rectangle is the text's own size under a style sheet, so it
        // cannot tell a cut.)
        QStyle* style = view->style();
        const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        QRect available = cellRect;
        if (option.features & QStyleOptionViewItem::HasCheckIndicator) {
            available.setLeft(available.left() + style->pixelMetric(QStyle::PM_IndicatorWidth, &option, view) +
                              2 * textMargin);
        }
        if (option.features & QStyleOptionViewItem::HasDecoration) {
            available.setLeft(available.left() + option.decorationSize.width() + 2 * textMargin);
        }
        available.adjust(textMargin, 0, -textMargin, 0);
        const ScreenWalkText measured = wrapped ? screenWalkWrappedText(option.font, text, available.width())
                                                : screenWalkPlainText(option.font, text);
        add(viewport, CaptionKind::Cell, pathOf(view) + QStringLiteral("[%1,%2]").arg(index.row()).arg(index.column()),
            text, measured, available, option.displayAlignment, wrapped);
    }

    bool columnShown(QAbstractItemView* view, int column) const
    {
        if (auto* table = qobject_cast<QTableView*>(view)) {
            return !table->isColumnHidden(column);
        }
        if (auto* tree = qobject_cast<QTreeView*>(view)) {
            return !tree->isColumnHidden(column);
        }
        if (auto* list = qobject_cast<QListView*>(view)) {
            return list->modelColumn() == column;
        }
        return true;
    }

    void addCells(QAbstractItemView* view)
    {
        QAbstractItemModel* model = view->model();
        if (model == nullptr) {
            return;
        }
        const QModelIndex root = view->rootIndex();
        const int columns = model->columnCount(root);
        std::vector<QModelIndex> rows;
        if (auto* tree = qobject_cast<QTreeView*>(view)) {
            for (QModelIndex row = tree->indexAt(QPoint(1, 1));
                 row.isValid() && static_cast<int>(rows.size()) < options_.maxRows; row = tree->indexBelow(row)) {
                if (tree->visualRect(row).top() > view->viewport()->height()) {
                    break;
                }
                rows.push_back(row.sibling(row.row(), 0));
            }
        } else {
            const int count = model->rowCount(root);
            for (int row = 0; row < count && static_cast<int>(rows.size()) < options_.maxRows; ++row) {
                for (int column = 0; column < columns; ++column) {
                    const QModelIndex index = model->index(row, column, root);
                    if (columnShown(view, column) && view->visualRect(index).intersects(view->viewport()->rect())) {
                        rows.push_back(model->index(row, 0, root));
                        break;
                    }
                }
            }
        }
        for (const QModelIndex& row : rows) {
            const int rowColumns = model->columnCount(row.parent());
            for (int column = 0; column < rowColumns; ++column) {
                if (columnShown(view, column)) {
                    addCell(view, row.sibling(row.row(), column));
                }
            }
        }
    }

    static bool related(const QWidget* a, const QWidget* b)
    {
        return a == b || a->isAncestorOf(b) || b->isAncestorOf(a);
    }

    void findOverlaps()
    {
        for (size_t i = 0; i < owned_.size(); ++i) {
            const ScreenCaption& first = walk_.captions[owned_[i].caption];
            if (first.textRect.isEmpty()) {
                continue;
            }
            for (size_t j = i + 1; j < owned_.size(); ++j) {
                if (related(owned_[i].owner, owned_[j].owner)) {
                    continue;
                }
                const ScreenCaption& second = walk_.captions[owned_[j].caption];
                const QRect shared = first.textRect & second.textRect;
                if (shared.width() > options_.overlapTolerance && shared.height() > options_.overlapTolerance) {
                    walk_.problems.push_back(
                        {ScreenFault::Overlap, QStringLiteral("%1 \"%2\" and %3 \"%4\" overlap in %5x%6 at %7,%8")
                                                   .arg(first.path, first.text, second.path, second.text)
                                                   .arg(shared.width())
                                                   .arg(shared.height())
                                                   .arg(shared.x())
                                                   .arg(shared.y())});
                }
            }
        }
    }

    QWidget* root_;
    const ScreenWalkOptions& options_;
    ScreenWalk walk_;
    std::vector<Owned> owned_;
    ScreenWalkCellOptions cellOptions_;
};

QString screenWalkRectText(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

}  // namespace

const char* captionKindName(CaptionKind kind)
{
    switch (kind) {
    case CaptionKind::Label:
        return "label";
    case CaptionKind::Button:
        return "button";
    case CaptionKind::Tab:
        return "tab";
    case CaptionKind::HeaderSection:
        return "header";
    case CaptionKind::Cell:
        return "cell";
    }
    return "?";
}

QRect visiblePartOf(const QWidget* widget)
{
    QRect part = widget->rect();
    QPoint offset;
    for (const QWidget* at = widget; !at->isWindow() && at->parentWidget() != nullptr; at = at->parentWidget()) {
        offset += at->pos();
        part &= at->parentWidget()->rect().translated(-offset);
    }
    return part;
}

bool looksLikePlaceholder(const QString& text, const QStringList& extra)
{
    // The texts the form designer gives new widgets, and the sample values of the screens' designs: runs of
    // eights ("888", "88:88:88"), the designs' sample dates, object names ("laName", "aValue").
    static const QRegularExpression designer(QStringLiteral(
        "^(TextLabel|PushButton|CheckBox|RadioButton|ToolButton|GroupBox|Tab \\d+|Page( \\d+)?|New Item|New Column|"
        "New Row|Form|Dialog|MainWindow|Lorem ipsum.*|month name)$"));
    static const QRegularExpression eights(QStringLiteral("(^|[^0-9])(8{3,}|88[:.]88)($|[^0-9])"));
    static const QRegularExpression sampleDates(QStringLiteral("12-04-2013|10-12-2006|00:50:23:231"));
    static const QRegularExpression objectName(
        QStringLiteral("^(la|lb|lbl|bt|btn|pb|cx|cb|rb|ed|te|sb|a)[A-Z][A-Za-z0-9]*$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return false;
    }
    if (extra.contains(trimmed)) {
        return true;
    }
    return designer.match(trimmed).hasMatch() || eights.match(trimmed).hasMatch() ||
           sampleDates.match(trimmed).hasMatch() || objectName.match(trimmed).hasMatch();
}

int ScreenWalk::count(ScreenFault fault) const
{
    return static_cast<int>(
        std::count_if(problems.begin(), problems.end(), [&](const ScreenProblem& p) { return p.fault == fault; }));
}

QString ScreenWalk::listing() const
{
    QString text;
    for (const ScreenCaption& caption : captions) {
        QString shown = caption.text;
        shown.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        text +=
            QStringLiteral("%1\t%2\t\"%3\"\ttext %4x%5 in %6\tin %7%8\n")
                .arg(QString::fromLatin1(captionKindName(caption.kind)), caption.path, shown)
                .arg(caption.textWidth)
                .arg(caption.textHeight)
                .arg(caption.font, screenWalkRectText(caption.rect), caption.cut ? QStringLiteral("\tCUT") : QString());
    }
    text += QStringLiteral("-- %1 captions, %2 problems\n").arg(captions.size()).arg(problems.size());
    text += problemsText();
    return text;
}

QString ScreenWalk::problemsText() const
{
    static const char* const names[] = {"cut", "overlap", "placeholder", "stray window"};
    QString text;
    for (const ScreenProblem& problem : problems) {
        text += QStringLiteral("%1: %2\n")
                    .arg(QString::fromLatin1(names[static_cast<int>(problem.fault)]), problem.description);
    }
    return text;
}

std::string ScreenWalk::save(const std::string& name) const
{
    const char* binaryDir = std::getenv("VEXOR_BINARY_DIR");
    const QString path = QString::fromUtf8(binaryDir != nullptr ? binaryDir : ".") + QStringLiteral("/screenshots/") +
                         QString::fromStdString(name) + QStringLiteral("_walk.txt");
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return {};
    }
    file.write(listing().toUtf8());
    return file.error() == QFile::NoError ? path.toStdString() : std::string();
}

ScreenWalk walkScreen(QWidget* root, const ScreenWalkOptions& options)
{
    if (root == nullptr) {
        return {};
    }
    ScreenWalk walk = ScreenWalker(root, options).run();
    // A dialog's or popup's title is what the window list, a screen reader and a window manager name it by.
    const Qt::WindowType type = root->windowType();
    const bool dialogLike = qobject_cast<QDialog*>(root) != nullptr || type == Qt::Dialog || type == Qt::Popup ||
                            type == Qt::Tool || type == Qt::Sheet;
    const QString title = root->windowTitle();
    if (root->isWindow() && dialogLike &&
        (looksLikePlaceholder(title, options.placeholders) || (!title.isEmpty() && title == root->objectName()))) {
        walk.problems.push_back(
            {ScreenFault::Placeholder,
             QStringLiteral("window %1 has the placeholder title \"%2\"").arg(root->objectName(), title)});
    }
    return walk;
}

namespace {

// A widget embedded in a graphics scene stays a top-level widget that Qt counts as visible, but only the views
// of its scene draw it (it never has a window on the screen): it is walked when one of those views is shown.
bool screenWalkEmbeddedShown(const QWidget* window)
{
    const QGraphicsProxyWidget* proxy = window->graphicsProxyWidget();
    if (proxy == nullptr || proxy->scene() == nullptr || !proxy->isVisible()) {
        return false;
    }
    const QList<QGraphicsView*> views = proxy->scene()->views();
    return std::any_of(views.begin(), views.end(), [](const QGraphicsView* view) { return view->isVisible(); });
}

// A window on the screen that nothing names and nothing fills: no shown child widget, and a picture of one
// colour (a widget shown before its parent was set, a dialog shown before its form was built).
bool screenWalkStrayWindow(QWidget* window)
{
    if (!window->objectName().isEmpty()) {
        return false;
    }
    const QList<QWidget*> children = window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (std::any_of(children.begin(), children.end(),
                    [](const QWidget* child) { return !child->isWindow() && child->isVisible(); })) {
        return false;
    }
    const QImage picture = window->grab().toImage();
    if (picture.isNull()) {
        return true;
    }
    const QRgb first = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != first) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

ScreenWalk walkShownWindows(const std::string& name, const ScreenWalkOptions& options)
{
    ScreenWalk all;
    QString listing;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (!window->isVisible() || window->windowType() == Qt::ToolTip) {
            continue;
        }
        const bool embedded = window->graphicsProxyWidget() != nullptr;
        if (embedded ? !screenWalkEmbeddedShown(window) : window->testAttribute(Qt::WA_DontShowOnScreen)) {
            continue;
        }
        ScreenWalk walk = walkScreen(window, options);
        const QString className = QString::fromLatin1(window->metaObject()->className());
        if (!embedded && screenWalkStrayWindow(window)) {
            walk.problems.push_back(
                {ScreenFault::StrayWindow, QStringLiteral("an unnamed empty window (%1) %2x%3 at %4,%5")
                                               .arg(className)
                                               .arg(window->width())
                                               .arg(window->height())
                                               .arg(window->x())
                                               .arg(window->y())});
        }
        listing +=
            QStringLiteral("== %1 %2 (%3) %4x%5\n")
                .arg(embedded ? QStringLiteral("embedded") : QStringLiteral("window"), window->objectName(), className)
                .arg(window->width())
                .arg(window->height());
        listing += walk.listing();
        all.captions.insert(all.captions.end(), walk.captions.begin(), walk.captions.end());
        all.problems.insert(all.problems.end(), walk.problems.begin(), walk.problems.end());
    }
    const char* binaryDir = std::getenv("VEXOR_BINARY_DIR");
    const QString path = QString::fromUtf8(binaryDir != nullptr ? binaryDir : ".") + QStringLiteral("/screenshots/") +
                         QString::fromStdString(name) + QStringLiteral("_walk.txt");
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(listing.toUtf8());
    }
    return all;
}

}  // namespace vexor::test
