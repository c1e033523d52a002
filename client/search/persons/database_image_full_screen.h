// TfoDatabaseImageFullScreen: one stored still image (a person's ID image, a match image) large, in a
// frameless modal dialog of at least 1024 x 768 with the title bar "ID Image" to drag it by and "Close".
// Its own viewer holds a copy of the caller's image, so the caller may change its own meanwhile.
//
//   TfoDatabaseImageFullScreen fullScreen;
//   fullScreen.init();                       // once
//   fullScreen.showModal(personImage);       // blocks until Close, a double-click on the image or Escape
//   fullScreen.clearImage();                 // whenever the shown image is gone
//
// UI thread only.
#pragma once

#include "client/widgets/base/custom_dialog.h"
#include "client/widgets/pictures/database_image_viewer.h"

#include <memory>

class QEvent;
class Ui_foDatabaseImageFullScreen;

class TfoDatabaseImageFullScreen : public QCustomDialog {
    Q_OBJECT

public:
    static constexpr const char* kNoIdImageText = "No ID Image";

    explicit TfoDatabaseImageFullScreen(QWidget* parent = nullptr);
    ~TfoDatabaseImageFullScreen() override;
    TfoDatabaseImageFullScreen(const TfoDatabaseImageFullScreen&) = delete;
    TfoDatabaseImageFullScreen& operator=(const TfoDatabaseImageFullScreen&) = delete;

    // Frameless, at least 1024 x 768, the viewer in the image frame showing "No ID Image". Call once.
    void init();
    // Shows a copy of the viewer's image (rotated like it; the viewer's own "No image" when it holds none)
    // and runs the dialog modally; true only when it ended accepted, which Close, the double-click and
    // Escape never do.
    bool showModal(const TDatabaseImageViewer& image);
    // Drops the shown image; the area shows "No ID Image".
    void clearImage();

    Ui_foDatabaseImageFullScreen& form() { return *form_; }
    const TDatabaseImageViewer& viewer() const { return viewer_; }

public slots:
    void on_btClose_clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    void reset();

    // Its label sits in the form's image frame; the viewer deletes it unless the frame went first.
    TDatabaseImageViewer viewer_;
    std::unique_ptr<Ui_foDatabaseImageFullScreen> form_;
};
