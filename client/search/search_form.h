// The host form of the search layout ("Vexor Search"): on the left the results table with its count, the
// running spinner and "Export results"; on the right the live and event panel areas above the tab widget
// that holds the tabs' forms, and the Clear and Search buttons. The layout controller puts the tabs' forms
// into it and follows it through the callbacks.
//
//   TfoKovaSearch form;
//   form.onSearch = [&] { controller.search(); };        // the form has started its spinner
//   form.addTab(eventsTab.view());                        // titled with the view's window title
//   ...
//   kova::TReadLocker reader(tab.results()->rwLock);
//   form.setResults(&tab.results()->value);              // rows newest first, count "N"
//   form.stopRunning();
//
// The table's model holds its own copies of the result pointers: a record goes back to its tab's pool only
// once the model has let it go too.
//
// UI thread only.
#pragma once

#include "client/search/search_result_list.h"
#include "client/views/search/search_results_table_model.h"

#include <QModelIndex>
#include <QWidget>

#include <functional>
#include <string>

class KovaSearchBasicView;
class QMovie;
class QTableView;
class Ui_foKovaSearch;

class TfoKovaSearch : public QWidget {
    Q_OBJECT

public:
    // The tab index whose results have the two analytics columns.
    static constexpr int kVcaTabIndex = 5;

    explicit TfoKovaSearch(QWidget* parent = nullptr);
    ~TfoKovaSearch() override;
    TfoKovaSearch(const TfoKovaSearch&) = delete;
    TfoKovaSearch& operator=(const TfoKovaSearch&) = delete;

    // A page titled with the view's window title; the tab widget's signals blocked meanwhile. The tab
    // widget owns the view from then on.
    void addTab(KovaSearchBasicView* view);
    void removeTab(KovaSearchBasicView* view);
    // -1: the remembered current index.
    void setCurrentIndex(int index);
    int currentIndex() const;
    // The name of the current page's view; "" without one.
    std::string currentTabName() const;
    // The record of the table's current row; null when none.
    SearchResult currentResult() const;
    // Ignored outside the rows.
    void selectRow(int row);
    // The model cleared, then the list's results as rows (newest first) and their count; a null list
    // leaves the table empty and the count blank. A column narrower than its texts is widened to them.
    void setResults(const SearchResultList* list);
    // Clears the model and the count, disables Clear.
    void clearResultDisplay();
    // The same, and enables Search.
    void clearResults();
    // Stops the spinner, hides it and the running text, enables Search, and Clear when there are rows.
    void stopRunning();
    // Search by the flag; Clear only when the table has rows.
    void setSearchEnabled(bool enabled);
    // "paLive" and "paEvent", where the layout puts its live and event panels.
    QWidget* livePanelArea() const;
    QWidget* eventPanelArea() const;

    KovaSearchResultsTableModel& resultsModel() { return results_; }
    QTableView* resultsTable() const;
    Ui_foKovaSearch* widgets() const { return ui_; }

    std::function<void()> onSearch;
    std::function<void()> onClear;
    // The current tab changed, or the form was shown.
    std::function<void()> onCurrentTab;
    std::function<void(const QModelIndex&)> onResultSelected;
    std::function<void(const QModelIndex&)> onResultActivated;
    // Chooses the export file ("" when cancelled); empty: the model asks with the file dialog.
    std::function<std::string()> chooseExportFile;

private slots:
    void on_tbSearchTabs_currentChanged(int index);
    void on_btSearch_clicked();
    void on_btClear_clicked();
    void on_btExport_clicked();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool hasRows() const;
    void widenColumnsToTheirTexts();

    Ui_foKovaSearch* ui_;  // Owned.
    KovaSearchResultsTableModel results_;
    int currentTabIndex_ = 0;
    QMovie* spinner_ = nullptr;  // Owned.
};
