/*
 * Fills a form with the facts about one bookmark, takes a comment from the operator and hands the
 * result back to the caller. The setters write straight into the labels, while execute() bounds
 * the comment, runs the form modally and turns the code passed to done() into true or false. The
 * operator's name is held twice: operatorName_ feeds the length bound and the label feeds
 * getOperatorName(), so clear() empties only the second.
 */
#include "client/export/bookmark/bookmark_dialog.h"

#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/pictures/custom_image.h"
#include "client/widgets/pictures/database_image_viewer.h"
#include "common/model/analytics/images/database_image.h"

#include "ui_bookmark_dialog.h"

#include <QColor>
#include <QEvent>
#include <QPalette>

#include <algorithm>

TfoBookmarkDlg::TfoBookmarkDlg(QWidget* parent) : QCustomDialog(parent), ui_(new Ui_foBookmarkDlg)
{
    ui_->setupUi(this);
    const QColor valueColour(163, 160, 157);
    for (QLabel* label :
         {ui_->laCameraNameValue, ui_->laServerNameValue, ui_->laDateValue, ui_->laTimeValue, ui_->laOperatorValue}) {
        QPalette palette = label->palette();
        // A palette holds one colour per group; setting just the active one would let the values
        // change colour when the window loses focus.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, QPalette::WindowText, valueColour);
        }
        label->setPalette(palette);
    }
    preview_ = std::make_unique<TDatabaseImageViewer>();
    preview_->setParentWidget(ui_->paPreview);
    if (QCustomImage* label = preview_->label()) {
        label->resize(ui_->paPreview->size());
    }
    new DragEventFilter(ui_->laTitleBar, this);
}

TfoBookmarkDlg::~TfoBookmarkDlg()
{
    // The viewer goes while the panel it was parented to still exists. ui_ holds only pointers to
    // the widgets, which the dialog deletes later as its children.
    preview_.reset();
    delete ui_;
}

void TfoBookmarkDlg::init()
{
    setWindowFlags(Qt::FramelessWindowHint);
}

void TfoBookmarkDlg::clear()
{
    for (QLabel* label :
         {ui_->laCameraNameValue, ui_->laServerNameValue, ui_->laDateValue, ui_->laTimeValue, ui_->laOperatorValue}) {
        label->clear();
    }
    ui_->edComment->clear();
    preview_->hide();
}

void TfoBookmarkDlg::setImage(const vms_common::kova_core::TDatabaseImage& image)
{
    preview_->id = image.id;
    preview_->setJpegData(image.jpegData().memory(), static_cast<int32_t>(image.jpegData().size()));
    preview_->showImage();
}

void TfoBookmarkDlg::setCameraName(const std::string& name)
{
    ui_->laCameraNameValue->setText(QString::fromStdString(name));
}

void TfoBookmarkDlg::setServerName(const std::string& name)
{
    ui_->laServerNameValue->setText(QString::fromStdString(name));
}

void TfoBookmarkDlg::setDateTime(const kova::TDateTime& utc)
{
    bookmarkTime = utc.utcToLocal();
    ui_->laDateValue->setText(QString::fromStdString(bookmarkTime.toString(2)));
    ui_->laTimeValue->setText(QString::fromStdString(bookmarkTime.toString(4)));
}

void TfoBookmarkDlg::setOperatorName(const std::string& name)
{
    operatorName_ = name;
    ui_->laOperatorValue->setText(QString::fromStdString(name));
}

int TfoBookmarkDlg::commentLimit(const std::string& operatorName)
{
    // The sum is capped before the cast, so the result cannot go below 0. The name "anna" uses 4 +
    // 2 = 6 and leaves 249; a name of 300 bytes is capped at 255 and leaves 0.
    const int used = static_cast<int>(std::min<size_t>((operatorName + kOperatorSeparator).size(), kBookmarkTextLimit));
    return kBookmarkTextLimit - used;
}

bool TfoBookmarkDlg::execute()
{
    // Uses the name from the last setOperatorName(), so that call has to come first.
    ui_->edComment->setMaxLength(commentLimit(operatorName_));
    return exec() == 1;
}

std::string TfoBookmarkDlg::getOperatorName() const
{
    return ui_->laOperatorValue->text().toUtf8().toStdString();
}

std::string TfoBookmarkDlg::getComment() const
{
    return ui_->edComment->text().toUtf8().toStdString();
}

void TfoBookmarkDlg::on_btSave_clicked()
{
    done(1);
}

void TfoBookmarkDlg::on_btCancel_clicked()
{
    done(0);
}

void TfoBookmarkDlg::changeEvent(QEvent* event)
{
    // Only the language: the form's texts again from the translations.
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
    }
}
