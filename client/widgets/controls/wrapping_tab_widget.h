// A tab widget whose tabs wrap into as many rows as its width needs, so that every tab shows its whole text
// at any scale: nothing is elided and no tab lies under scroll arrows. Each row is a tab bar of its own (a
// reader still finds page tabs); the widget's own bar is hidden, and the pages sit below the rows. Tabs are
// placed again when the widget's width changes and when a tab is inserted or removed.
//
//   auto* tabs = new WrappingTabWidget(parent);        // or a form's QTabWidget promoted to it
//   tabs->addTab(page, "Face Detection");
//   tabs->rows();                                     // the row bars, top first
//
// The rows take the tabs' texts, tool tips and enabled states when they are placed; UI thread only.
#pragma once

#include <QTabWidget>

#include <vector>

class QTabBar;

class WrappingTabWidget : public QTabWidget {
    Q_OBJECT

public:
    explicit WrappingTabWidget(QWidget* parent = nullptr);
    ~WrappingTabWidget() override;

    // The row bars, top first. In each, position 0 is a hidden tab that is current while the widget's
    // current tab is in another row, so that one tab only shows as chosen.
    const std::vector<QTabBar*>& rows() const { return rows_; }
    // The row bar and its position of a tab of the widget; {nullptr, -1} for a tab not placed.
    std::pair<QTabBar*, int> placeOf(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Makes the rows again for the current width when the tabs or the width changed.
    void placeTabs();
    // The rows' geometry and the pages' below them.
    void layOutRows();
    void showCurrent(int index);
    int rowsHeight() const;
    QRect pagesRect() const;

    std::vector<QTabBar*> rows_;
    // Per tab of the widget: its row and position there.
    std::vector<std::pair<int, int>> places_;
    int placedWidth_ = -1;
    int widestTab_ = 0;
    bool dirty_ = true;
    bool syncing_ = false;
};
