#include "client/admin/servers/tabs/plavik_countries_view.h"

#include "client/views/admin/plavik_countries_model.h"
#include "ui_plavik_countries_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QListWidgetItem>
#include <QMetaObject>
#include <QSignalBlocker>

namespace {

QString countriesViewTitle()
{
    return QCoreApplication::translate("PlavikAvailableCountriesView", "Installed Plavik Countries");
}

}  // namespace

PlavikAvailableCountriesView::PlavikAvailableCountriesView(QWidget* parent)
    : QWidget(parent), form_(std::make_unique<Ui::PlavikAvailableCountriesView>())
{
    form_->setupUi(this);
}

PlavikAvailableCountriesView::~PlavikAvailableCountriesView() = default;

void PlavikAvailableCountriesView::update(const GenericModel* model)
{
    const auto* countries = dynamic_cast<const PlavikAvailableCountriesModel*>(model);
    if (countries == nullptr) {
        return;
    }
    QListWidget* list = form_->lwPlavikAvailableCountries;
    {
        const QSignalBlocker blocker(list);
        list->clear();
        for (auto it = countries->countries.cbegin(); it != countries->countries.cend(); ++it) {
            auto* item = new QListWidgetItem(it.key(), list);
            item->setData(Qt::CheckStateRole, it.value() ? Qt::Checked : Qt::Unchecked);
        }
    }
    form_->laTitle->setText(QStringLiteral("%1: (%2 / %3)")
                                .arg(countriesViewTitle())
                                .arg(countries->selectedCount())
                                .arg(kMaxActiveCountries));
}

void PlavikAvailableCountriesView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->laTitle->setText(countriesViewTitle());
    }
    QWidget::changeEvent(event);
}

void PlavikAvailableCountriesView::on_lwPlavikAvailableCountries_itemChanged(QListWidgetItem* item)
{
    if (item == nullptr) {
        return;
    }
    if (readOnly) {
        const QSignalBlocker blocker(form_->lwPlavikAvailableCountries);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return;
    }
    // Reported once Qt is done with the item: the report's notification rebuilds the list, which deletes
    // the item that is still being changed here.
    QMetaObject::invokeMethod(
        this,
        [this, country = item->text().toUtf8().toStdString(), ticked = item->checkState() != Qt::Unchecked] {
            if (onCountryChanged) {
                onCountryChanged(country, ticked);
            }
        },
        Qt::QueuedConnection);
}
