// The list view of the client's master lists (cameras, layouts, monitors...), painted by
// ryx::view::ResourceDelegate. It tells its owner which rows are visible after scrolling, resizing and
// showing (scrollFinished), so thumbnails are requested for exactly those rows; it starts drags itself with
// a fan of the first dragged rows' thumbnails ("thumbnail" column, or the row icon iconFolder + iconName +
// iconSuffix) and the count of the rest; and it reports key presses and the start and end of drags. UI
// thread only.
#pragma once

#include <QListView>
#include <QModelIndexList>
#include <QPoint>
#include <QTimer>

namespace ryx::view {

class ListView : public QListView {
    Q_OBJECT

public:
    explicit ListView(QWidget* parent = nullptr);
    ~ListView() override;

    // iconFolder + iconName + iconSuffix.
    QString iconPath() const;
    // Recomputes visibleRows: from the row at the viewport's top-left corner downwards, each row whose
    // bottom edge lies at least two pixels inside the viewport. None while the view is hidden.
    QModelIndexList collectVisibleRows();
    // Drags the rows with a picture of their thumbnails fanned out 10 pixels apart, later rows on top: the
    // first five rows' thumbnails, and with more rows a badge with their count. The drag data holds all rows.
    void startThumbnailDrag(const QModelIndexList& rows);

    QTimer scrollTimer;  // stopped at each scroll step when running; the view itself never starts it
    QPoint pressPos;  // rounded viewport position of the last left-button press
    QModelIndexList visibleRows;
    QString iconName;  // e.g. "Camera"
    QString iconFolder;  // e.g. ":/LiveMenu/images/LiveMenu/"
    QString iconSuffix = QStringLiteral(".svg");

signals:
    void dragStarted();
    void dragFinished();
    void keyPressed();
    // The visible rows, 300 ms after each scroll step and after each resize and show.
    void scrollFinished(QModelIndexList rows);

public slots:
    void timerStopped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void scrolled();
};

}  // namespace ryx::view
