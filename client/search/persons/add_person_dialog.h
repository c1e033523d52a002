// TfoAddPerson: the modal form in which the operator enters a new person or changes the current one of the
// person database. It validates its own input and keeps Ok disabled until the input passes; while hidden it
// refills itself from the current person whenever its PersonModel notifies.
//
//   TfoAddPerson dialog;
//   dialog.init();                               // once
//   model.addView(&dialog);
//   dialog.setTitle("Add a person");
//   dialog.clearFields();
//   dialog.presetExpiration(server's expiration period in days);
//   if (dialog.run()) { std::unique_ptr<TPerson> person = dialog.toPerson(0); ... }
//
// The person's values travel in the ";"-joined text form of a person, so no value may hold ";" and the
// notes no line break: the dialog refuses both. UI thread only.
#pragma once

#include "client/widgets/base/custom_dialog.h"
#include "common/base/models/generic_model.h"
#include "common/translator/translator.h"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QEvent;
class Ui_foAddPerson;

namespace vms_common::kova_core {
class TPerson;
}

class TfoAddPerson : public QCustomDialog, public GenericView {
    Q_OBJECT

public:
    static constexpr const char* kNameWarning = "Please fill in the first or last name!";
    static constexpr const char* kPastWarning = "Expiration date can't be in the past";
    static constexpr const char* kAccessWarning = "Access expiration date can't pass expiration date";
    static constexpr const char* kSeparatorWarning = "Fields can't contain \";\" or line breaks";
    static constexpr const char* kStoredDateFormat = "yyyy-MM-dd hh:mm:ss.zzz";

    explicit TfoAddPerson(QWidget* parent = nullptr);
    ~TfoAddPerson() override;
    TfoAddPerson(const TfoAddPerson&) = delete;
    TfoAddPerson& operator=(const TfoAddPerson&) = delete;

    // Frameless; both date edits in the locale's date-time format; validates.
    void init();
    void setTitle(const std::string& title);
    // An empty form for a new person: both dates tomorrow and off ("Never Expire"), Ok disabled.
    void clearFields();
    // Above 0 days: the expiration date that many days from now, switched on. Validates through the date.
    void presetExpiration(int days);
    // Focus to the first name, then modal; true when accepted.
    bool run();

    // The text of person field `index` as the form holds it (UTF-8); empty for the last-name prefix, which
    // the form has no field for, and for any other index.
    std::string fieldText(int index) const;
    // Writes the form's fields into the person: every field but the id and the last-name prefix, so an
    // edited person keeps its stored prefix. Null is ignored.
    void fillPerson(vms_common::kova_core::TPerson* person) const;
    // A new person of that id filled from the form.
    std::unique_ptr<vms_common::kova_core::TPerson> toPerson(int32_t id) const;

    // Applies the rules in order and shows the first failing one; Ok is enabled exactly when none fails.
    bool validate();

    void update(const GenericModel* model) override;
    // Refills the form from the model's current person, unless the dialog is shown (the operator's typing
    // stays). The code is not looked at.
    void update(const GenericModel* model, int code) override;

    Ui_foAddPerson& form() { return *form_; }

    // The clock the date rules and the presets read; the local time unless a test sets another.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

public slots:
    void on_btOk_clicked();
    void on_btCancel_clicked();
    void on_edFirstName_textEdited(const QString& text);
    void on_edLastName_textEdited(const QString& text);
    void on_dtExpirationDate_dateChanged(const QDate& date);
    void on_dtAccessExpirationDate_dateChanged(const QDate& date);
    void on_cxEnableExpirationDate_clicked(bool checked);
    void on_cxEnableAccessExpirationDate_clicked(bool checked);

protected:
    void changeEvent(QEvent* event) override;

private:
    QString translated(const char* text) const;
    bool holdsForbiddenText() const;

    std::unique_ptr<Ui_foAddPerson> form_;
    ryx::Translator translator_;
};
