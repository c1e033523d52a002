// The data widget mapper: operator changes reach the model at once, changes made by code do not, and
// clearing the widgets writes nothing.
#include "client/widgets/mapping/data_widget_mapper.h"

#include "client/widgets/controls/custom_color_button.h"
#include "client/widgets/controls/custom_combobox.h"
#include "client/widgets/controls/custom_slider.h"
#include "tests/widgets/widgets_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A master view as the views library declares it: the mapper knows it only by its class name and signal.
class ClientMasterView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString currentUid MEMBER currentUid)

public:
    using QWidget::QWidget;
    QString currentUid;

signals:
    void currentIndexChanged();
};

enum Column { kName, kColour, kLevel, kKind, kUid, kEnabled, kColumns };

// A record model with one row and the widgets of a detail view mapped onto it.
class MapperTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        model.setRowCount(2);
        model.setColumnCount(kColumns);
        model.setData(model.index(0, kName), QStringLiteral("Entrance"));
        model.setData(model.index(0, kColour), QStringLiteral("#00ff00"));
        model.setData(model.index(0, kLevel), 40);
        model.setData(model.index(0, kKind), QStringLiteral("dome"));
        model.setData(model.index(0, kUid), QStringLiteral("u-1"));
        model.setData(model.index(0, kEnabled), true);

        name = new QLineEdit(&form);
        colour = new QCustomColorButton(&form);
        level = new QCustomSlider(&form);
        level->setOrientation(Qt::Horizontal);
        level->setRange(0, 100);
        kind = new QCustomCombobox(&form);
        kind->addItems({QStringLiteral("box"), QStringLiteral("dome"), QStringLiteral("bullet")});
        master = new ClientMasterView(&form);
        enabled = new QCheckBox(&form);
        caption = new QLabel(&form);

        mapper.setModel(&model);
        mapper.addMapping(name, kName);
        mapper.addMapping(colour, kColour);
        mapper.addMapping(level, kLevel);
        mapper.addMapping(kind, kKind, "currentText");
        mapper.addMapping(master, kUid, "currentUid");
        mapper.addMapping(enabled, kEnabled);
        mapper.setCurrentIndex(0);
        changes = std::make_unique<QSignalSpy>(&model, &QAbstractItemModel::dataChanged);
    }

    QVariant cell(int column) { return model.data(model.index(0, column), Qt::EditRole); }

    QStandardItemModel model;
    QWidget form;
    DataWidgetMapper mapper;
    QLineEdit* name;
    QCustomColorButton* colour;
    QCustomSlider* level;
    QCustomCombobox* kind;
    ClientMasterView* master;
    QCheckBox* enabled;
    QLabel* caption;
    std::unique_ptr<QSignalSpy> changes;
};

}  // namespace

TEST_F(MapperTest, KeystrokesCommitAtOnceAndKeepTheCursor)
{
    EXPECT_EQ(name->text(), QStringLiteral("Entrance"));
    name->setFocus();
    name->setCursorPosition(3);
    QTest::keyClick(name, Qt::Key_X);
    EXPECT_EQ(cell(kName), QVariant(QStringLiteral("Entxrance")));
    EXPECT_EQ(name->cursorPosition(), 4) << "the refill from the model must not move the cursor";
    QTest::keyClick(name, Qt::Key_Y);
    EXPECT_EQ(cell(kName), QVariant(QStringLiteral("Entxyrance")));
    EXPECT_EQ(name->cursorPosition(), 5);
}

TEST_F(MapperTest, ChangesMadeByCodeCommitNothing)
{
    name->setText(QStringLiteral("Typed by code"));
    colour->setColorCode(QStringLiteral("#123456"));
    level->setValue(77);
    kind->setCurrentIndex(2);
    enabled->setChecked(false);
    EXPECT_EQ(changes->count(), 0);
    EXPECT_EQ(cell(kName), QVariant(QStringLiteral("Entrance")));
    EXPECT_EQ(cell(kLevel), QVariant(40));
}

TEST_F(MapperTest, OperatorActionsOnOtherWidgetsCommit)
{
    // Choosing an entry.
    kind->setCurrentIndex(2);
    emit kind->activated(2);
    EXPECT_EQ(cell(kKind), QVariant(QStringLiteral("bullet")));
    // Choosing a colour (what the colour dialog's choice emits).
    colour->setColorCode(QStringLiteral("#ff0000"));
    emit colour->colorChanged(QColor(Qt::red));
    EXPECT_EQ(cell(kColour).toString(), QStringLiteral("#ff0000"));
    // Releasing the slider after dragging it, and a key release.
    level->setValue(55);
    emit level->sliderReleased();
    EXPECT_EQ(cell(kLevel), QVariant(55));
    level->setValue(56);
    emit level->keyRelease(56);
    EXPECT_EQ(cell(kLevel), QVariant(56));
    // A pick in the master view.
    master->currentUid = QStringLiteral("u-9");
    emit master->currentIndexChanged();
    EXPECT_EQ(cell(kUid), QVariant(QStringLiteral("u-9")));
}

TEST_F(MapperTest, SliderClicksRoundHalvesAwayFromZero)
{
    const std::pair<double, int> cases[] = {{2.5, 3}, {2.49, 2}, {97.5, 98}, {-3.0, 0}, {1e300, 100}};
    for (const auto& [clicked, expected] : cases) {
        emit level->clicked(clicked);
        EXPECT_EQ(level->value(), expected) << clicked;
        EXPECT_EQ(cell(kLevel), QVariant(expected)) << clicked;
    }
    level->setRange(-10, 10);
    emit level->clicked(-2.5);
    EXPECT_EQ(cell(kLevel), QVariant(-3));
}

TEST_F(MapperTest, ClearWidgetsWritesNothing)
{
    mapper.clearWidgets();
    EXPECT_EQ(name->text(), QString());
    EXPECT_EQ(colour->colorCode(), QStringLiteral("#bbbbbb"));
    EXPECT_EQ(level->value(), 0);
    EXPECT_EQ(kind->currentIndex(), -1);
    EXPECT_FALSE(enabled->isChecked());
    EXPECT_EQ(changes->count(), 0);
    EXPECT_EQ(cell(kName), QVariant(QStringLiteral("Entrance")));
    mapper.clearWidget(caption);
    mapper.clearWidget(nullptr);
}

TEST_F(MapperTest, NoCurrentIndexOrRemovedMappingChangesNothing)
{
    // A model given afresh has no current index until one is chosen.
    QStandardItemModel other(2, kColumns);
    QSignalSpy otherChanges(&other, &QAbstractItemModel::dataChanged);
    mapper.setModel(&other);
    ASSERT_EQ(mapper.currentIndex(), -1);
    QTest::keyClick(name, Qt::Key_Z);
    emit level->clicked(10.0);
    emit kind->activated(1);
    EXPECT_EQ(otherChanges.count(), 0);

    mapper.setModel(&model);
    mapper.setCurrentIndex(0);
    mapper.removeMapping(name);
    QTest::keyClick(name, Qt::Key_Z);  // the slot still runs and finds section -1
    EXPECT_EQ(changes->count(), 0);
    mapper.removeMapping(level);
    mapper.removeMapping(colour);
    mapper.removeMapping(kind);
    mapper.removeMapping(master);
    mapper.removeMapping(enabled);
    mapper.clearWidgets();  // nothing mapped: nothing cleared
    EXPECT_EQ(kind->currentText(), QStringLiteral("dome"));
}

TEST_F(MapperTest, AWidgetMappedTwiceCommitsOnce)
{
    mapper.addMapping(name, kName);
    QTest::keyClick(name, Qt::Key_Q);
    EXPECT_EQ(changes->count(), 1);
}

#include "data_widget_mapper_test.moc"
