#include "client/search/search_form.h"

#include "client/search/search_basic_view.h"
#include "client/search/search_resources.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/macros/signals/signal_viewer.h"

#include "ui_search_form.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMovie>
#include <QSignalBlocker>
#include <QTableView>

#include <algorithm>
#include <vector>

TfoKovaSearch::TfoKovaSearch(QWidget* parent) : QWidget(parent), ui_(new Ui_foKovaSearch)
{
    search_resources::ensure();
    ui_->setupUi(this);
    ui_->tbSearchTabs->setCurrentIndex(-1);
    ui_->lvSearchResults->setModel(&results_);
    connect(ui_->lvSearchResults->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (onResultSelected) {
                    onResultSelected(current);
                }
            });
    connect(ui_->lvSearchResults, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (onResultActivated) {
            onResultActivated(index);
        }
    });
    ui_->laSpinner->hide();
    ui_->laSearchRunning->hide();
    spinner_ = new QMovie(QStringLiteral(":/animations/images/ajax-loader.gif"));
    ui_->laSpinner->setMovie(spinner_);
}

TfoKovaSearch::~TfoKovaSearch()
{
    // The rows first: their records go back to the tabs' pools while the form still exists.
    results_.clear();
    ui_->laSpinner->setMovie(nullptr);
    delete ui_;
    delete spinner_;
}

void TfoKovaSearch::addTab(KovaSearchBasicView* view)
{
    if (view == nullptr) {
        return;
    }
    const QSignalBlocker blocker(ui_->tbSearchTabs);
    ui_->tbSearchTabs->addTab(view, view->windowTitle());
}

void TfoKovaSearch::removeTab(KovaSearchBasicView* view)
{
    const int index = ui_->tbSearchTabs->indexOf(view);
    if (index >= 0) {
        ui_->tbSearchTabs->removeTab(index);
    }
}

void TfoKovaSearch::setCurrentIndex(int index)
{
    ui_->tbSearchTabs->setCurrentIndex(index == -1 ? currentTabIndex_ : index);
}

int TfoKovaSearch::currentIndex() const
{
    return ui_->tbSearchTabs->currentIndex();
}

std::string TfoKovaSearch::currentTabName() const
{
    const auto* view = qobject_cast<const KovaSearchBasicView*>(ui_->tbSearchTabs->currentWidget());
    return view != nullptr ? view->name : std::string();
}

SearchResult TfoKovaSearch::currentResult() const
{
    return results_.resultAt(ui_->lvSearchResults->currentIndex().row());
}

void TfoKovaSearch::selectRow(int row)
{
    if (row < 0 || row >= results_.rowCount()) {
        return;
    }
    ui_->lvSearchResults->selectRow(row);
}

bool TfoKovaSearch::hasRows() const
{
    return results_.rowCount() > 0;
}

void TfoKovaSearch::setResults(const SearchResultList* list)
{
    clearResultDisplay();
    if (list == nullptr) {
        return;
    }
    if (!list->empty()) {
        std::vector<SearchResult> rows;
        list->appendTo(rows);
        results_.setResults(&rows);
        widenColumnsToTheirTexts();
    }
    ui_->laResultCount->setText(QString::number(list->size()));
}

void TfoKovaSearch::widenColumnsToTheirTexts()
{
    // The columns keep the widths a tab change or the user gave them unless a result's text no longer fits:
    // a time or an event type wrapped onto a second line of its row reads as two results. Never narrowed,
    // so a column the user widened stays so; the last one stretches over the rest.
    // A shown table measures the rows in sight; a hidden one would measure every row, and its show sets the
    // results again.
    QAbstractItemView* table = ui_->lvSearchResults;
    if (!table->isVisible()) {
        return;
    }
    QHeaderView* header = ui_->lvSearchResults->horizontalHeader();
    const int last = header->count() - 1;
    for (int column = 0; column < last; ++column) {
        const int wanted = std::max(table->sizeHintForColumn(column), header->sectionSizeHint(column));
        if (header->sectionSize(column) < wanted) {
            header->resizeSection(column, wanted);
        }
    }
}

void TfoKovaSearch::clearResultDisplay()
{
    results_.clear();
    ui_->btClear->setEnabled(false);
    ui_->laResultCount->clear();
}

void TfoKovaSearch::clearResults()
{
    clearResultDisplay();
    ui_->btSearch->setEnabled(true);
}

void TfoKovaSearch::stopRunning()
{
    spinner_->stop();
    ui_->laSpinner->hide();
    ui_->laSearchRunning->hide();
    ui_->btSearch->setEnabled(true);
    ui_->btClear->setEnabled(hasRows());
}

void TfoKovaSearch::setSearchEnabled(bool enabled)
{
    ui_->btSearch->setEnabled(enabled);
    ui_->btClear->setEnabled(hasRows());
}

QWidget* TfoKovaSearch::livePanelArea() const
{
    return ui_->paLive;
}

QWidget* TfoKovaSearch::eventPanelArea() const
{
    return ui_->paEvent;
}

QTableView* TfoKovaSearch::resultsTable() const
{
    return ui_->lvSearchResults;
}

void TfoKovaSearch::on_tbSearchTabs_currentChanged(int index)
{
    currentTabIndex_ = index;
    // The tab chooses the columns: the views learn the new count through the layout change.
    emit results_.layoutAboutToBeChanged();
    results_.searchKind = index;
    emit results_.layoutChanged();
    emit results_.headerDataChanged(Qt::Horizontal, 0, results_.columnCount() - 1);
    if (onCurrentTab) {
        onCurrentTab();
    }
    stopRunning();
    if (index == kVcaTabIndex) {
        ui_->lvSearchResults->resizeColumnsToContents();
        ui_->lvSearchResults->horizontalHeader()->setStretchLastSection(true);
    }
}

void TfoKovaSearch::on_btSearch_clicked()
{
    ui_->laSpinner->show();
    spinner_->start();
    ui_->laSearchRunning->show();
    if (onSearch) {
        onSearch();
    }
}

void TfoKovaSearch::on_btClear_clicked()
{
    if (onClear) {
        onClear();
    }
}

void TfoKovaSearch::on_btExport_clicked()
{
    bool written = false;
    if (chooseExportFile) {
        written = results_.writeCsv(chooseExportFile());
    } else {
        written = results_.exportToCsv();
    }
    if (written) {
        QCustomMessageBox box(QMessageBox::Information, QString(), tr("Export done"), QMessageBox::Ok, nullptr,
                              Qt::FramelessWindowHint);
        box.exec();
    }
}

void TfoKovaSearch::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    for (int i = 0; i < ui_->tbSearchTabs->count(); ++i) {
        ui_->tbSearchTabs->setTabText(i, ui_->tbSearchTabs->widget(i)->windowTitle());
    }
    if (onCurrentTab) {
        onCurrentTab();
    }
}

void TfoKovaSearch::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}
