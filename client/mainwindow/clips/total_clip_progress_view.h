// The clip-export status box of the monitor bar: "Clip export:" with "finished", "pending" or "in
// progress", and a thin bar with the mean of the clips' percentages. It shows the event clips (records of
// configuration type 12) and tells the bar through showClipView whether any clip exists, so the bar shows
// the box only then. A press on the box toggles a borderless list of all clips below it.
//
//   TotalClipProgressView clips;        // binds to the type-12 controller when it is registered
//   connect(&clips, &TotalClipProgressView::showClipView, bar, &MonitorBarView::setClipProgressVisible);
//
// The total is the mean of the clips' percentages, clamped to 0..100: a sum would leave the bar's range
// with a second clip, and the bar would stop moving.
//
// UI thread only.
#pragma once

#include "client/mainwindow/clips/export_event_clip_delegate.h"
#include "client/views/generic/client_detail_view.h"
#include "client/views/generic/client_list_view.h"

#include <memory>
#include <vector>

class QCustomFrame;
class QLabel;
class QProgressBar;
class QVBoxLayout;

class Ui_TotalClipProgressView {
public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QCustomFrame* frProgressView = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* laClipStatusValue = nullptr;
    QProgressBar* pbClipProgress = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

class TotalClipProgressView : public ClientDetailView {
    Q_OBJECT

public:
    static constexpr int kClipConfigType = 12;
    static constexpr int kPopupRowHeight = 51;
    static constexpr int kPopupMaxHeight = 302;  // 50 x 3 x 2 + 2

    explicit TotalClipProgressView(QWidget* parent = nullptr);
    ~TotalClipProgressView() override;

    // Moves the popup list below the box, keeping its visibility (the bar calls it while it is dragged).
    void placePopup();
    void setPopupVisible(bool visible);

    Ui_TotalClipProgressView* form() const { return ui.get(); }
    ClientListView& popupList() { return popup; }
    bool popupShown() const { return popupShown_; }

signals:
    void showClipView(bool visible);

public slots:
    void totalClipProgressViewClicked();

protected:
    void handleModelReset() override;
    void handleRowsInserted(const QModelIndex& parent, int start, int end) override;
    void handleRowsRemoved(const QModelIndex& parent, int start, int end) override;
    void cellChanged(const QModelIndex& index) override;

private:
    // The clips' values by row of the view, kept in step by the hooks so that one change costs the same
    // whatever the number of clips.
    struct ClipTotals {
        std::vector<int> status;
        std::vector<int> progress;  // clamped to 0..100
        int finished = 0;
        int pending = 0;
        long long progressSum = 0;
    };

    void setUpPopup();
    void rebuildTotals();
    void refresh();
    void updateStatusText();
    void updateProgress();
    QPoint popupPosition() const;

    std::unique_ptr<Ui_TotalClipProgressView> ui;
    // A separate frameless window; goes before the delegate it paints with.
    ExportEventClipDelegate delegate;
    ClientListView popup;
    bool popupShown_ = false;
    ClipTotals totals;
};
