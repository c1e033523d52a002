#include "client/search/persons/database_image_full_screen.h"

#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/dialogs/modal_runner.h"

#include "ui_database_image_full_screen.h"

#include <QCoreApplication>
#include <QEvent>

TfoDatabaseImageFullScreen::TfoDatabaseImageFullScreen(QWidget* parent)
    : QCustomDialog(parent), form_(std::make_unique<Ui_foDatabaseImageFullScreen>())
{
    form_->setupUi(this);
    new DragEventFilter(form_->laTitleBar, this);
}

TfoDatabaseImageFullScreen::~TfoDatabaseImageFullScreen() = default;

void TfoDatabaseImageFullScreen::init()
{
    setWindowFlags(Qt::FramelessWindowHint);
    setMinimumSize(1024, 768);
    viewer_.setParentWidget(form_->imageParent);
    viewer_.onDoubleClick = [this](TDatabaseImageViewer*) { on_btClose_clicked(); };
    reset();
    viewer_.showImage();
}

bool TfoDatabaseImageFullScreen::showModal(const TDatabaseImageViewer& image)
{
    reset();
    viewer_.setImage(&image);
    return modal_dialogs::runModal(*this) == 1;
}

void TfoDatabaseImageFullScreen::clearImage()
{
    reset();
    viewer_.showImage();
}

void TfoDatabaseImageFullScreen::on_btClose_clicked()
{
    done(0);
    reset();
}

void TfoDatabaseImageFullScreen::reset()
{
    viewer_.clear();
    viewer_.setPlaceholderText(kNoIdImageText);
}

void TfoDatabaseImageFullScreen::changeEvent(QEvent* event)
{
    if (event->type() != QEvent::LanguageChange) {
        return;
    }
    setToolTip(QString());
    form_->laTitleBar->setText(QCoreApplication::translate("foDatabaseImageFullScreen", "ID Image"));
    form_->btClose->setText(QCoreApplication::translate("foDatabaseImageFullScreen", "Close"));
}
