// The add and edit forms over a plain model with the headers "host" and "name": what reaches the model and
// when, what the inputs show, and the add dialog's OK button.
#include "client/views/rest/rest_record_forms.h"
#include "tests/views/views_test_support.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The two inputs both forms map.
struct RecordFormsInputs {
    // The member initializers below run before this body, so both line edits exist by the time the
    // layout takes them. The form becomes their parent and deletes them; the struct just holds the
    // pointers.
    explicit RecordFormsInputs(QWidget* form)
    {
        auto* layout = new QVBoxLayout(form);
        layout->addWidget(host);
        layout->addWidget(name);
        host->setParent(form);
        name->setParent(form);
    }
    QLineEdit* host = new QLineEdit;
    QLineEdit* name = new QLineEdit;
};

class RecordFormsAdd : public AddView {
public:
    QString title() const override { return QStringLiteral("Add host"); }
    void clearInputs() override
    {
        inputs.host->clear();
        inputs.name->clear();
    }
    // Columns are looked up by header text at the time of mapping, so the model has to be set
    // first. With the headers "id", "host" and "name", the host goes to column 1 and the name to
    // column 2.
    void setupMapping() override
    {
        mapper.addMapping(inputs.host, columnOf(QStringLiteral("host")));
        mapper.addMapping(inputs.name, columnOf(QStringLiteral("name")));
    }
    void setupTabOrder() override {}
    void setupInputs() override { ++setups; }
    bool isInputValid() const override { return true; }
    void focusFirstInput() override {}
    // Lets a test change the form's reported validity without typing anything.
    void report(bool valid) { emit isValid(valid); }

    RecordFormsInputs inputs{this};
    // Rises with each setupInputs() call, which shows whether setModel() got as far as setting the
    // form up.
    int setups = 0;
};

class RecordFormsEdit : public EditView {
public:
    void clearInputs() override
    {
        ++clears;
        inputs.host->clear();
        inputs.name->clear();
    }
    void setupMapping() override
    {
        mapper.addMapping(inputs.host, columnOf(QStringLiteral("host")));
        mapper.addMapping(inputs.name, columnOf(QStringLiteral("name")));
    }
    void setupTabOrder() override {}
    void setupInputs() override {}
    void focusFirstInput() override {}

    RecordFormsInputs inputs{this};
    int clears = 0;
};

// A model that refuses new rows.
class RecordFormsFixedModel : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;
    // Header labels can still be set, since they add columns and not rows. Such a model has a
    // "host" column but gets no row 0 to map.
    bool insertRows(int, int, const QModelIndex&) override { return false; }
};

class RecordFormsTest : public ::testing::Test, protected views_test::WithApp {
protected:
    RecordFormsTest() { model_.setHorizontalHeaderLabels({"id", "host", "name"}); }
    // The id is the row count before the append, so the first row gets "0" and the second "1". The
    // model takes ownership of the items.
    void addRow(const QString& host, const QString& name)
    {
        model_.appendRow(
            {new QStandardItem(QString::number(model_.rowCount())), new QStandardItem(host), new QStandardItem(name)});
    }

    QStandardItemModel model_;
};

}  // namespace

TEST_F(RecordFormsTest, AddFormWritesRowZeroOnlyWhenSubmitted)
{
    RecordFormsAdd form;
    EXPECT_EQ(form.columnOf(QStringLiteral("host")), -1) << "no model yet";
    form.setModel(&model_);
    ASSERT_EQ(model_.rowCount(), 1) << "a default row 0";
    EXPECT_EQ(form.columnOf(QStringLiteral("name")), 2);
    // The header lookup is case-sensitive, and an unknown header gives the same -1 as a form
    // without a model.
    EXPECT_EQ(form.columnOf(QStringLiteral("Name")), -1);
    EXPECT_EQ(form.setups, 1);
    form.inputs.host->setText(QStringLiteral("10.0.0.9"));
    form.inputs.name->setText(QStringLiteral("West"));
    EXPECT_EQ(model_.index(0, 1).data().toString(), QString()) << "nothing reaches the model before OK";
    form.submit();
    EXPECT_EQ(model_.index(0, 1).data().toString(), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(model_.index(0, 2).data().toString(), QStringLiteral("West"));

    form.clearInputs();
    // The null model drops the mappings, so the submit() below has nowhere to write "stray" and
    // row 0 keeps the submitted host.
    form.setModel(nullptr);
    form.inputs.host->setText(QStringLiteral("stray"));
    form.submit();
    EXPECT_EQ(model_.index(0, 1).data().toString(), QStringLiteral("10.0.0.9")) << "no mappings after a null model";

    RecordFormsFixedModel fixed;
    fixed.setHorizontalHeaderLabels({"host"});
    form.setModel(&fixed);
    // The 1 still dates from the first setModel(): neither the null model nor the refusing one led
    // to setupInputs().
    EXPECT_EQ(form.setups, 1) << "a refused row leaves the form unmapped";
}

TEST_F(RecordFormsTest, AddDialogHostsTheFormAndStartsWithOkDisabled)
{
    RecordFormsAdd form;
    // Goes first, while it hosts the form: it must not delete what it does not own.
    AddDialog dialog;
    dialog.setView(&form);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("laTitleBar"))->text(), QStringLiteral("Add host"));
    EXPECT_EQ(form.parentWidget(), dialog.findChild<QWidget*>(QStringLiteral("frAddView")));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btOk"));
    form.report(true);
    EXPECT_TRUE(ok->isEnabled()) << "OK follows the form";

    bool disabledAtStart = false;
    // exec() blocks, so the steps inside the dialog are queued beforehand and run once its event
    // loop turns. The state of OK is read before report(true), which has to come ahead of the
    // click because click() does nothing on a disabled button.
    QTimer::singleShot(0, [&] {
        disabledAtStart = !ok->isEnabled();
        form.report(true);
        ok->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(disabledAtStart) << "even after the last form was valid";

    QTimer::singleShot(0, [&] { dialog.findChild<QPushButton*>(QStringLiteral("btCancel"))->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

TEST_F(RecordFormsTest, EditFormFollowsTheSelectionAndRevertsEveryInput)
{
    addRow(QStringLiteral("a1"), QStringLiteral("North"));
    addRow(QStringLiteral("c3"), QStringLiteral("South"));
    QItemSelectionModel selection(&model_);
    RecordFormsEdit form;
    form.setModel(&model_);
    form.setSelectionModel(&selection);
    EXPECT_FALSE(form.isEnabled());

    // Column 1 is given here, yet the whole row is mapped: the name from column 2 shows up as
    // well.
    selection.setCurrentIndex(model_.index(1, 1), QItemSelectionModel::SelectCurrent);
    EXPECT_TRUE(form.isEnabled());
    EXPECT_EQ(form.inputs.host->text(), QStringLiteral("c3")) << "the row is mapped after the inputs were cleared";
    EXPECT_EQ(form.inputs.name->text(), QStringLiteral("South"));

    form.inputs.host->setText(QStringLiteral("x"));
    form.inputs.name->setText(QStringLiteral("y"));
    form.commitField(false);
    EXPECT_EQ(form.inputs.host->text(), QStringLiteral("c3")) << "every input shows the model again";
    EXPECT_EQ(form.inputs.name->text(), QStringLiteral("South"));

    int valid = 0;
    // Connected after the rejected commit above, so the count covers the accepted one alone. Just
    // true values add to it.
    QObject::connect(&form, &EditView::isValid, [&](bool value) { valid += value ? 1 : 0; });
    form.inputs.name->setText(QStringLiteral("Southeast"));
    form.commitField(true);
    EXPECT_EQ(model_.index(1, 2).data().toString(), QStringLiteral("Southeast"));
    EXPECT_EQ(valid, 1);

    const int clearsBefore = form.clears;
    selection.clearSelection();
    EXPECT_FALSE(form.isEnabled());
    EXPECT_TRUE(form.inputs.host->text().isEmpty());
    EXPECT_GT(form.clears, clearsBefore);
    // QItemSelectionModel::clearSelection() by itself leaves the current index in place, so the
    // invalid index here shows that the form resets it too.
    EXPECT_FALSE(selection.currentIndex().isValid());
}
