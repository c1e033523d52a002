#include "client/admin/servers/tabs/ctrl_plavik_countries.h"

#include "client/widgets/dialogs/custom_message_box.h"

#include <QObject>

CtrlPlavikAvailableCountries::CtrlPlavikAvailableCountries()
    : view_(new PlavikAvailableCountriesView()), dialog_(std::make_unique<TfoPlavikAvailableCountries>())
{
    warn = [](const QString& text) {
        QCustomMessageBox(QMessageBox::Warning, QString(), text, QMessageBox::Ok).exec();
    };
}

CtrlPlavikAvailableCountries::~CtrlPlavikAvailableCountries()
{
    onModified = nullptr;
    model.removeView(dialog_.get());
    dialog_.reset();
}

void CtrlPlavikAvailableCountries::placeView(QWidget* page)
{
    placeServerTabView(page, view_.data());
}

void CtrlPlavikAvailableCountries::init()
{
    view_.attach(&model);
    model.addView(dialog_.get());
    if (view_) {
        view_->onCountryChanged = [this](const std::string& country, bool ticked) {
            onCountryChanged(country, ticked);
        };
        view_->show();
    }
}

void CtrlPlavikAvailableCountries::setCountries(const kova::StringList& installed, const kova::StringList& active)
{
    model.setCountries(installed, active);
}

void CtrlPlavikAvailableCountries::onCountryChanged(const std::string& country, bool ticked)
{
    const unsigned active = model.selectedCount();
    if (!ticked && active <= 1) {
        showWarning(QObject::tr("Select at least 1 country"));
    } else if (ticked && active >= static_cast<unsigned>(PlavikAvailableCountriesView::kMaxActiveCountries)) {
        showWarning(QObject::tr("Selected countries cannot exceed %1 countries")
                        .arg(PlavikAvailableCountriesView::kMaxActiveCountries));
    } else {
        model.setSelected(country, ticked);
        modified = true;
        if (onModified) {
            onModified(true);
        }
    }
    model.notifyViews();
}

std::string CtrlPlavikAvailableCountries::selectCountries(const std::string& text)
{
    dialog_->selection.setDelimitedText(text, ",");
    model.notifyViews();
    if (!dialog_->execSelection()) {
        return text;
    }
    return dialog_->selectedCountries();
}

void CtrlPlavikAvailableCountries::setReadOnly(bool readOnly)
{
    if (view_) {
        view_->readOnly = readOnly;
    }
}

void CtrlPlavikAvailableCountries::showWarning(const QString& text)
{
    if (warn) {
        warn(text);
    }
}
