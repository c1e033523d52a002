// The generic list form and the default members of the master views, checked against the table they are
// built from: the REST collection screens bind their models to these widgets.
#include "client/views/generic/client_combobox_view.h"
#include "client/views/generic/client_list_view.h"
#include "client/views/generic/client_master_view.h"
#include "client/widgets/controls/custom_color_button.h"
#include "client/widgets/fields/validator_kinds.h"
#include "client/widgets/fields/validator_password.h"
#include "tests/views/views_test_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

template <typename W>
W* crossCheckChild(QWidget& form, const char* name)
{
    return form.findChild<W*>(QString::fromLatin1(name));
}

TEST(RestFormCrossCheck, ListFormWidgetsHaveTheirSizesAndTexts)
{
    views_test::app();
    ClientListView view;
    struct Fixed {
        const char* name;
        QSize size;
    };
    for (const Fixed& fixed : {Fixed{"searchIcon", {25, 25}}, Fixed{"pbFilter", {25, 25}}, Fixed{"pbSort", {25, 25}},
                               Fixed{"btAdd", {30, 25}}, Fixed{"btDelete", {30, 25}}, Fixed{"btCopy", {30, 25}}}) {
        auto* widget = crossCheckChild<QWidget>(view, fixed.name);
        ASSERT_NE(widget, nullptr) << fixed.name;
        EXPECT_EQ(widget->minimumSize(), fixed.size) << fixed.name;
        EXPECT_EQ(widget->maximumSize(), fixed.size) << fixed.name;
    }
    for (const char* name : {"pbFilter", "pbSort"}) {
        auto* button = crossCheckChild<QPushButton>(view, name);
        EXPECT_EQ(button->iconSize(), QSize(25, 25)) << name;
        EXPECT_FALSE(button->icon().isNull()) << name;
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor) << name;
        EXPECT_EQ(button->text(), QString()) << name;
        EXPECT_TRUE(button->isHidden()) << name << ": shown only once a filter column or sort option is set";
    }
    for (const char* name : {"btAdd", "btDelete", "btCopy"}) {
        EXPECT_EQ(crossCheckChild<QPushButton>(view, name)->text(), QString()) << name;
    }
    auto* search = crossCheckChild<QLineEdit>(view, "search");
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->placeholderText(), "Search...");
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(search->minimumHeight(), 25);
    EXPECT_EQ(search->maximumHeight(), 25);
    EXPECT_TRUE(search->isClearButtonEnabled());
    EXPECT_EQ(crossCheckChild<QPushButton>(view, "pbFilter")->toolTip(), "Location");
    EXPECT_EQ(crossCheckChild<QLabel>(view, "searchIcon")->text(), QString());

    auto* spacer = crossCheckChild<QFrame>(view, "frSpacer");
    ASSERT_NE(spacer, nullptr);
    EXPECT_EQ(spacer->maximumWidth(), 6);
    EXPECT_TRUE(spacer->isHidden());
    for (const char* name : {"frSpacer", "frButtons"}) {
        auto* frame = crossCheckChild<QFrame>(view, name);
        ASSERT_NE(frame, nullptr) << name;
        EXPECT_EQ(frame->frameShape(), QFrame::StyledPanel) << name;
        EXPECT_EQ(frame->frameShadow(), QFrame::Raised) << name;
    }
    auto* list = crossCheckChild<QAbstractItemView>(view, "clientList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(list->alternatingRowColors());
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);

    // The search field takes the width the form gains; the icon and buttons keep theirs.
    view.resize(315, 623);
    view.show();
    const int narrow = search->width();
    view.resize(615, 623);
    QApplication::processEvents();
    EXPECT_EQ(search->width() - narrow, 300);
    EXPECT_EQ(crossCheckChild<QWidget>(view, "searchIcon")->size(), QSize(25, 25));
}

TEST(RestFormCrossCheck, MasterViewDefaultsAndTheListFormsOverrides)
{
    views_test::app();
    ClientMasterView bare;
    EXPECT_FALSE(bare.hasCurrentItem());
    EXPECT_EQ(bare.addButton(), nullptr);
    EXPECT_EQ(bare.copyButton(), nullptr);
    EXPECT_EQ(bare.removeButton(), nullptr);
    EXPECT_EQ(bare.buttonFrame(), nullptr);
    EXPECT_EQ(bare.searchFrame(), nullptr);
    QStyledItemDelegate delegate;
    bare.setListDelegate(&delegate);  // nothing to set it on
    bare.setItemsEnabled(false);

    ClientListView list;
    EXPECT_FALSE(list.hasCurrentItem());
    EXPECT_EQ(list.addButton(), crossCheckChild<QWidget>(list, "btAdd"));
    EXPECT_EQ(list.copyButton(), crossCheckChild<QWidget>(list, "btCopy"));
    EXPECT_EQ(list.removeButton(), crossCheckChild<QWidget>(list, "btDelete"));
    EXPECT_EQ(list.buttonFrame(), crossCheckChild<QWidget>(list, "frButtons"));
    EXPECT_EQ(list.searchFrame(), crossCheckChild<QWidget>(list, "frListFilter"));
    list.setListDelegate(&delegate);
    EXPECT_EQ(crossCheckChild<QAbstractItemView>(list, "clientList")->itemDelegate(), &delegate);

    ClientComboboxView combo;
    EXPECT_FALSE(combo.hasCurrentItem());
    EXPECT_EQ(combo.searchFrame(), nullptr);
}

// The validated form fields' defaults: only the line-edit kinds report text changes, a field made
// without widgets holds nothing, the check and combo boxes enable their own widget, and a push button
// takes no value.
TEST(RestFormCrossCheck, ValidatedFieldDefaults)
{
    views_test::app();
    using Make = std::function<std::unique_ptr<ValidatorWidget>()>;
    const std::pair<const char*, Make> noTextSignal[] = {
        {"ValidatorLabel", [] { return std::make_unique<ValidatorLabel>(); }},
        {"ValidatorSpinBox", [] { return std::make_unique<ValidatorSpinBox>(); }},
        {"ValidatorCheckBox", [] { return std::make_unique<ValidatorCheckBox>(); }},
        {"ValidatorComboBox", [] { return std::make_unique<ValidatorComboBox>(); }},
        {"ValidatorPushButton", [] { return std::make_unique<ValidatorPushButton>(); }},
        {"ValidatorComboBoxData", [] { return std::make_unique<ValidatorComboBoxData>(); }},
        {"ValidatorDateTimeEdit", [] { return std::make_unique<ValidatorDateTimeEdit>(); }},
        {"ValidatorFileSelector", [] { return std::make_unique<ValidatorFileSelector>(); }},
        {"ValidatorCustomColorButton", [] { return std::make_unique<ValidatorCustomColorButton>(); }},
    };
    for (const auto& [name, make] : noTextSignal) {
        const std::unique_ptr<ValidatorWidget> field = make();
        EXPECT_FALSE(static_cast<bool>(field->onTextChanged([](const QVariant&) {}))) << name;
        EXPECT_EQ(field->errorLabel(), nullptr) << name;
        EXPECT_EQ(field->statusLabel(), nullptr) << name;
        EXPECT_FALSE(field->isRequired()) << name;
        EXPECT_EQ(field->mode(), 1) << name;
        EXPECT_FALSE(field->referenceValue().isValid()) << name;
        EXPECT_EQ(field->errorTimer(), nullptr) << name;
        EXPECT_FALSE(static_cast<bool>(field->stateCallback)) << name;
    }
    QLineEdit line;
    ValidatorLineEdit lineField(&line, nullptr, nullptr, false, nullptr, 1);
    EXPECT_TRUE(static_cast<bool>(lineField.onTextChanged([](const QVariant&) {}))) << "the line edit reports them";
    QLineEdit userLine;
    ValidatorUserName userField(&userLine, nullptr, nullptr, false, nullptr, 1);
    EXPECT_TRUE(static_cast<bool>(userField.onTextChanged([](const QVariant&) {})));

    QCheckBox check;
    ValidatorCheckBox checkField(&check, nullptr, nullptr);
    QComboBox combo;
    ValidatorComboBox comboField(&combo, nullptr, nullptr);
    checkField.setEnabled(false);
    comboField.setEnabled(false);
    EXPECT_FALSE(check.isEnabled());
    EXPECT_FALSE(combo.isEnabled());
    comboField.setEnabled(true);
    EXPECT_TRUE(combo.isEnabled());

    QPushButton push;
    push.setCheckable(true);
    push.setText("Go");
    ValidatorPushButton pushField(&push, nullptr, nullptr);
    pushField.setValue(true);
    pushField.setValue(QString("Stop"));
    EXPECT_FALSE(push.isChecked());
    EXPECT_EQ(push.text(), "Go");
    EXPECT_FALSE(pushField.value().isValid());
}

}  // namespace
