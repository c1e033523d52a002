#include "client/views/inputs/generate_password_view.h"

#include "client/views/views_resources.h"
#include "client/widgets/dialogs/drag_event_filter.h"

#include "ui_generate_password_view.h"

#include <QClipboard>
#include <QGuiApplication>

GeneratePasswordView::GeneratePasswordView(QWidget* parent) : QDialog(parent), ui_(new Ui::GeneratePasswordView)
{
    // The copy button's image is one of the library's resources.
    views::ensureResources();
    ui_->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new DragEventFilter(ui_->laTitleBar, this);
}

GeneratePasswordView::~GeneratePasswordView()
{
    delete ui_;
}

void GeneratePasswordView::setPassword(const QString& password)
{
    ui_->edPassword->setText(password);
}

void GeneratePasswordView::on_pbOk_clicked()
{
    accept();
}

void GeneratePasswordView::on_pbCopy_clicked()
{
    QGuiApplication::clipboard()->setText(ui_->edPassword->text(), QClipboard::Clipboard);
}
