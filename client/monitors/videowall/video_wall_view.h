// The dialog of the video wall: one table cell per grid cell, the row and column spin boxes (1 to 32), a menu
// per cell and OK and Cancel. In setup mode it edits the grid (a right click chooses a cell's monitor); in
// live mode it is a small frameless panel that drives the wall (a right click chooses a layout for the
// cell's monitor, a double click takes remote control). It knows no monitors or layouts itself: the
// controller fills the two lists and installs the callbacks.
//
//   VideoWallView view;
//   VideoWallController wall(view);
//   wall.init();                     // builds the frame
//   wall.showVideoWall();            // runs the dialog
//
// Escape does not close it and Enter presses no button. UI thread only.
#pragma once

#include "client/monitors/videowall/video_wall_controller.h"

#include <QDialog>
#include <QPoint>
#include <QSize>

#include <memory>

class DragEventFilter;
class QAction;
class QCustomLabel;
class QCustomSpinBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QModelIndex;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

class Ui_VideoWallView {
public:
    void setupUi(QDialog* form);
    void retranslateUi(QDialog* form);

    QVBoxLayout* verticalLayout_3 = nullptr;
    QCustomLabel* laTitleBar = nullptr;
    QFrame* frameBorder = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* paControls = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QCustomLabel* laRows = nullptr;
    QCustomSpinBox* seRow = nullptr;
    QCustomLabel* laColumns = nullptr;
    QCustomSpinBox* seColumn = nullptr;
    QFrame* paVideowallParent = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* paVideoWall = nullptr;
    QGridLayout* gridLayout = nullptr;
    QTableWidget* twVideowall = nullptr;
    QCustomLabel* laExplain = nullptr;
    QFrame* line = nullptr;
    QFrame* paButtons = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    QFrame* paResize = nullptr;
};

class VideoWallView : public QDialog, public IVideoWallView, public GenericView {
    Q_OBJECT

public:
    explicit VideoWallView(QWidget* parent = nullptr);
    ~VideoWallView() override;

    // ---- IVideoWallView
    GenericView* gridView() override { return this; }
    // Frameless, at least 500 x 400, with a size grip at the bottom right.
    void buildFrame() override;
    void hideView() override { hide(); }
    void setEditMode(bool setup) override;
    void setMonitorChoices(const Choices& monitors) override { remoteMonitors_ = monitors; }
    void setLayoutChoices(const Choices& layouts) override { layouts_ = layouts; }
    void setCounts(int rows, int columns) override { setGridSize(rows, columns); }
    void setLiveSize(int width, int height) override { liveSize_ = QSize(width, height); }
    int currentWidth() const override { return width(); }
    int currentHeight() const override { return height(); }
    bool run() override { return exec() == QDialog::Accepted; }

    // ---- GenericView: the grid of the video wall model; its ids and captions on code 3
    void update(const GenericModel*) override {}
    void update(const GenericModel* model, int code) override;

    // The spin boxes without change callbacks, then the live size.
    void setGridSize(int rows, int columns);
    void setPosition(const QPoint& position) { position_ = position; }
    // The monitors' bars are hidden in wall mode; the live dialog opens 42 pixels lower otherwise.
    void setWallMode(bool wallMode);
    Ui_VideoWallView* form() const { return ui_.get(); }
    bool editMode() const { return editMode_; }
    QSize liveSize() const { return liveSize_; }
    // The cell menu's entries for the cell under the table position (its data and texts); what the menu
    // would offer when opened there.
    std::vector<std::pair<QVariant, QString>> cellMenuEntries(const QPoint& tablePosition) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void on_seColumn_valueChanged(int value);
    void on_seRow_valueChanged(int value);
    void on_twVideowall_customContextMenuRequested(const QPoint& position);
    void on_twVideowall_cellDoubleClicked(int row, int column);
    void on_twVideowall_pressed(const QModelIndex& index);
    void onRemoteMonitorTriggered(QAction* action);
    void onLayoutTriggered(QAction* action);
    void on_btOk_clicked();
    void on_btCancel_clicked();

private:
    // The frame's style sheet of the mode: set at once while shown, else when the dialog shows.
    void setFrameBorderStyle(const QString& style);
    void applyFrameBorderStyle();

    std::unique_ptr<Ui_VideoWallView> ui_;
    DragEventFilter* dragFilter_ = nullptr;  // A child of the dialog.
    bool editMode_ = false;
    bool wallMode_ = false;
    QString frameStyle_;  // The mode's style sheet of the frame.
    QPoint position_;
    Choices remoteMonitors_;
    Choices layouts_;
    QSize liveSize_{300, 150};
};
