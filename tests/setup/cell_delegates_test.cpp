// The cell delegates of the setup tables in a real table view: the camera choice (its entries, the value
// it writes, its own copy of the cameras) and the check box cell (where a click toggles, what it paints
// from, the column mark it leaves on the model).
#include "client/setup/delegates/device_combo_box_delegate.h"
#include "client/views/generic/check_box_delegate.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core_client::TDeviceSettingsList;

TDeviceSettings* delegateCamera(const std::string& uid, const std::string& name, const std::string& address,
                                int channel = 1)
{
    auto* camera = new TDeviceSettings();
    camera->CameraUid->setText(uid);
    camera->CameraName->setText(name);
    camera->CameraAddress->setText(address);
    camera->CameraStream->setInteger(channel);
    return camera;
}

class CameraChoiceDelegate : public widgets_test::WithApp, public ::testing::Test {
protected:
    CameraChoiceDelegate() : model(2, 1), cameras(true, true)
    {
        cameras.add(delegateCamera("uid-a", "Gate", "10.0.0.1"));
        cameras.add(delegateCamera("uid-b", "", "10.0.0.2"));
        cameras.add(delegateCamera("uid-c", "", "10.0.0.3", 2));
        model.setData(model.index(0, 0), QStringLiteral("uid-b"), Qt::EditRole);
        table.setModel(&model);
        table.setItemDelegateForColumn(0, delegate);
        table.resize(400, 200);
        table.show();
    }

    // Opens the cell's editor as the view does and returns its combo box.
    QComboBox* open(int row)
    {
        table.edit(model.index(row, 0));
        auto* box = table.findChild<QComboBox*>(QStringLiteral("ComboBoxDelegate"));
        EXPECT_NE(box, nullptr);
        if (box != nullptr) {
            box->hidePopup();
        }
        return box;
    }
    std::vector<std::pair<std::string, std::string>> entries(QComboBox* box)
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (int i = 0; i < box->count(); ++i) {
            out.emplace_back(box->itemText(i).toStdString(), box->itemData(i).toString().toStdString());
        }
        return out;
    }

    QStandardItemModel model;
    QTableView table;
    DeviceComboBoxDelegate* delegate = new DeviceComboBoxDelegate(&table);
    TDeviceSettingsList cameras;
};

TEST_F(CameraChoiceDelegate, ListsNoCameraThenTheCamerasByDisplayNameAndSelectsTheCellsCamera)
{
    delegate->setDeviceList(&cameras);
    QComboBox* box = open(0);
    ASSERT_NE(box, nullptr);
    // A camera without a name is listed by its address (and channel, past the first).
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"-", ""}, {"Gate", "uid-a"}, {"10.0.0.2", "uid-b"}, {"10.0.0.3:2", "uid-c"}};
    std::vector<std::pair<std::string, std::string>> listed = entries(box);
    std::sort(listed.begin() + 1, listed.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(box->currentData().toString().toStdString(), "uid-b");
    EXPECT_EQ(box->itemData(0).userType(), QMetaType::QString);  // "-" carries a text, not an invalid value

    box->setCurrentIndex(0);
    delegate->setModelData(box, &model, model.index(0, 0));
    const QVariant written = model.data(model.index(0, 0), Qt::EditRole);
    EXPECT_EQ(written.userType(), QMetaType::QString);
    EXPECT_EQ(written.toString().toStdString(), "");
}

TEST_F(CameraChoiceDelegate, WithoutAListOnlyNoCameraIsOffered)
{
    delegate->setDeviceList(&cameras);
    delegate->setDeviceList(nullptr);
    QComboBox* box = open(1);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(entries(box), (std::vector<std::pair<std::string, std::string>>{{"-", ""}}));
}

TEST_F(CameraChoiceDelegate, KeepsItsOwnCopyOfTheCameras)
{
    delegate->setDeviceList(&cameras);
    cameras.clear();
    cameras.add(delegateCamera("uid-z", "Later", "10.0.0.9"));
    QComboBox* box = open(0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 4);
    EXPECT_EQ(box->findData(QStringLiteral("uid-z")), -1);
    EXPECT_EQ(delegate->deviceList().count(), 3);
}

// ---- The check box cell

// A model that, like the setup's table models, takes the check box column mark without a change signal,
// and records the marks it got.
class CheckMarkModel : public QStandardItemModel {
public:
    CheckMarkModel() : QStandardItemModel(3, 2) {}
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role == Qt::UserRole + 14) {
            marks.push_back(value.toInt());
            return true;
        }
        return QStandardItemModel::setData(index, value, role);
    }
    // The display value of a row's check cell, where the test makes it differ from the edit value.
    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto found = shown.find(index.row());
        if (role == Qt::DisplayRole && index.column() == 1 && found != shown.end()) {
            return found->second;
        }
        return QStandardItemModel::data(index, role);
    }
    std::vector<int> marks;
    std::map<int, bool> shown;
};

class CheckBoxCell : public widgets_test::WithApp, public ::testing::Test {
protected:
    CheckBoxCell()
    {
        for (int row = 0; row < 3; ++row) {
            model.setData(model.index(row, 1), false, Qt::EditRole);
        }
        table.setModel(&model);
        table.setItemDelegateForColumn(1, new CheckBoxDelegate(&table));
        table.horizontalHeader()->setDefaultSectionSize(80);
        table.verticalHeader()->setDefaultSectionSize(30);
        table.resize(400, 200);
        table.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&table, 20000));
    }
    QRect cell(int row) { return table.visualRect(model.index(row, 1)); }
    void clickAt(int row, int dx)
    {
        const QRect r = cell(row);
        QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r.left() + dx, r.center().y()));
    }
    bool value(int row) { return model.data(model.index(row, 1), Qt::EditRole).toBool(); }

    CheckMarkModel model;
    QTableView table;
};

TEST_F(CheckBoxCell, AFirstClickTogglesOnlyOnTheBoxArea)
{
    // dx from the cell's left edge: 9 to 23 lie on the box.
    const std::vector<std::pair<int, bool>> clicks = {{8, false}, {9, true},   {16, true},
                                                      {23, true}, {24, false}, {60, false}};
    for (const auto& [dx, toggles] : clicks) {
        SCOPED_TRACE(dx);
        const bool before = value(0);
        clickAt(0, dx);
        EXPECT_EQ(value(0), toggles ? !before : before);
        table.setCurrentIndex(model.index(2, 0));  // ends an edit a click may have started
    }
}

TEST_F(CheckBoxCell, PaintingMarksTheColumnWithoutAChangeAndDrawsTheDisplayValue)
{
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // Row 0 shows checked while its edit value says false: the picture follows the display value.
    model.shown[0] = true;
    model.shown[1] = false;
    ASSERT_FALSE(value(0));
    changes.clear();
    model.marks.clear();
    table.viewport()->repaint();
    EXPECT_FALSE(model.marks.empty());
    for (int mark : model.marks) {
        EXPECT_EQ(mark, 1);  // the column number
    }
    EXPECT_EQ(changes.count(), 0);

    const QImage shot = table.viewport()->grab().toImage();
    widgets_test::saveScreenshot(shot, "check_box_cells", "setup");
    const qreal ratio = shot.devicePixelRatio();
    const auto box = [&](int row) {
        const QRect r = cell(row);
        const QRect area(r.left() + 9, r.top(), 15, r.height());
        return shot.copy(QRect((area.topLeft() * ratio), area.size() * ratio));
    };
    const QImage checked = box(0);
    const QImage unchecked = box(1);
    ASSERT_EQ(checked.size(), unchecked.size());
    double difference = 0;
    for (int y = 0; y < checked.height(); ++y) {
        for (int x = 0; x < checked.width(); ++x) {
            difference += std::abs(qGray(checked.pixel(x, y)) - qGray(unchecked.pixel(x, y)));
        }
    }
    // The check mark changes a good part of the box.
    EXPECT_GT(difference / (checked.width() * checked.height()), 5.0);
    // Beside the box the two cells look alike.
    const QRect r0 = cell(0);
    const QRect r1 = cell(1);
    EXPECT_EQ(shot.pixel(QPoint(r0.left() + 50, r0.center().y()) * ratio),
              shot.pixel(QPoint(r1.left() + 50, r1.center().y()) * ratio));
}

}  // namespace
