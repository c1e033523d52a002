#include "client/admin/servers/tabs/plavik_countries_dialog.h"

#include "client/views/admin/plavik_countries_model.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "ui_plavik_countries_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QListWidgetItem>
#include <QSignalBlocker>

#include <algorithm>

TfoPlavikAvailableCountries::TfoPlavikAvailableCountries(QWidget* parent)
    : QCustomDialog(parent), form_(std::make_unique<Ui::foPlavikAvailableCountries>())
{
    form_->setupUi(this);
    setObjectName(QStringLiteral("foPlavikAvailableCountries"));
    setWindowFlags(Qt::FramelessWindowHint);
    new DragEventFilter(form_->laTitleBar, this);
    runModal = [this] { return exec(); };
    warn = [](const QString& text) {
        QCustomMessageBox(QMessageBox::Warning, QString(), text, QMessageBox::Ok).exec();
    };
}

TfoPlavikAvailableCountries::~TfoPlavikAvailableCountries() = default;

void TfoPlavikAvailableCountries::update(const GenericModel* model)
{
    const auto* countries = dynamic_cast<const PlavikAvailableCountriesModel*>(model);
    if (countries == nullptr) {
        return;
    }
    QListWidget* list = form_->lbCountries;
    const QSignalBlocker blocker(list);
    list->clear();
    for (auto it = countries->countries.cbegin(); it != countries->countries.cend(); ++it) {
        if (!it.value()) {
            continue;
        }
        const std::string name = it.key().toUtf8().toStdString();
        const bool ticked = std::find(selection.lines.begin(), selection.lines.end(), name) != selection.lines.end();
        auto* item = new QListWidgetItem(it.key(), list);
        item->setData(Qt::CheckStateRole, ticked ? Qt::Checked : Qt::Unchecked);
    }
}

std::string TfoPlavikAvailableCountries::selectedCountries() const
{
    kova::StringList names;
    const QListWidget* list = form_->lbCountries;
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        if (item->checkState() == Qt::Checked) {
            names.add(item->text().toUtf8().toStdString());
        }
    }
    return names.join(",");
}

bool TfoPlavikAvailableCountries::execSelection()
{
    for (;;) {
        const int result = runModal ? runModal() : QDialog::Rejected;
        if (result != QDialog::Accepted) {
            return false;
        }
        if (!selectedCountries().empty()) {
            return true;
        }
        const QString text = QCoreApplication::translate("TfoPlavikAvailableCountries", "Select at least 1 country");
        if (warn) {
            warn(text);
        }
    }
}

void TfoPlavikAvailableCountries::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QCustomDialog::changeEvent(event);
}

void TfoPlavikAvailableCountries::on_btOk_clicked()
{
    done(1);
}

void TfoPlavikAvailableCountries::on_btCancel_clicked()
{
    done(0);
}
