// The match layout's view offscreen: rows holding their match, the selection read back and moved only
// inside the table, the server choice, the person frame from the model, and the picture with a scan image
// and an ID image checked by their colours (also at scale 2).
#include "client/search/persons/match_view.h"

#include "client/search/persons/match_rows.h"
#include "client/search/persons/person_model.h"
#include "client/widgets/pictures/database_image_viewer.h"
#include "common/base/strings/string_list.h"
#include "common/model/analytics/persons/person_list.h"
#include "common/model/analytics/process/plavik_data.h"

#include "tests/widgets/widgets_test_support.h"

#include "ui_match_view.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace persons_match_view_test {

using vms_common::kova_core::TPlavikMatch;

class MatchView : public ::testing::Test, protected widgets_test::WithApp {
protected:
    MatchView()
    {
        persons.loadFromList(kova::StringList(std::vector<std::string>{
            "1;Ann;Lee;Main 1;1000;Riga;111;222;333;AB-123;van;notes here;R7;2026-05-01 10:00:00.000;true;;",
            "2;Bob;;;;;;;;;;;;garbage;false;;"}));
        model.reload(&persons);
        model.addView(&view);
        view.onMatchSelectionChanged = [this] { ++selections; };
        for (int i = 1; i <= 3; ++i) {
            auto* match = new TPlavikMatch();
            match->setId(i);
            match->setPersonId(1);
            matches.Add(match);
        }
    }
    ~MatchView() override { model.removeView(&view); }

    void fillRows()
    {
        for (const MatchRow& row : collectMatchRows(matches, names, model).rows) {
            view.addMatchRow(row.texts(), row.match);
        }
    }

    MatchList matches{true};
    MatchDeviceNames names{true};
    vms_common::kova_core::TPersonList persons{true};
    PersonModel model;
    TfoMatch view;
    int selections = 0;
};

TEST_F(MatchView, RowsKeepTheirMatchAndTheSelectionStaysInsideTheTable)
{
    fillRows();
    EXPECT_EQ(view.rowCount(), 3);
    EXPECT_EQ(selections, 0);
    EXPECT_EQ(view.form().lvMatchList->item(1, 0)->text(), "Plavik");
    EXPECT_EQ(view.form().lvMatchList->item(1, 3)->text(), "Ann Lee");
    EXPECT_EQ(view.selectedMatch(), nullptr);
    view.selectRow(2);
    EXPECT_EQ(view.currentRow(), 2);
    EXPECT_EQ(view.selectedMatch(), matches[2]);
    EXPECT_GE(selections, 1);
    view.selectRow(3);
    view.selectRow(-1);
    EXPECT_EQ(view.currentRow(), 2);
    const int before = selections;
    view.clearMatchList();
    EXPECT_EQ(view.rowCount(), 0);
    EXPECT_EQ(selections, before);
    EXPECT_EQ(view.selectedMatch(), nullptr);
}

TEST_F(MatchView, ServerChoice)
{
    view.setServers({"North", "South"});
    view.setCurrentServerIndex(1);
    EXPECT_EQ(view.currentServerIndex(), 1);
    view.setCurrentServerIndex(-1);
    EXPECT_EQ(view.currentServerIndex(), 0);
    view.setCurrentServerIndex(1);
    view.setCurrentServerIndex(2);
    EXPECT_EQ(view.currentServerIndex(), 0);
    int activated = 0;
    view.onServerActivated = [&] { ++activated; };
    emit view.form().cbServers->activated(1);
    EXPECT_EQ(activated, 1);
    view.clearServers();
    EXPECT_EQ(view.currentServerIndex(), -1);
}

TEST_F(MatchView, ThePersonFrameFollowsTheModel)
{
    model.select(1);
    model.notifyViews();
    EXPECT_EQ(view.form().laIdValue_2->text(), "1");
    EXPECT_EQ(view.form().edFirstName_2->text(), "Ann");
    EXPECT_EQ(view.form().edLicensePlate_2->text(), "AB-123");
    EXPECT_EQ(view.form().edReference_2->text(), "R7");
    EXPECT_EQ(view.form().meNotes_2->toPlainText(), "notes here");
    EXPECT_TRUE(view.form().cxEnableExpirationDate_2->isChecked());
    EXPECT_FALSE(view.form().cxEnableExpirationDate_2->isEnabled());
    EXPECT_EQ(view.form().expirationDate_2->dateTime(), QDateTime(QDate(2026, 5, 1), QTime(10, 0)));
    EXPECT_FALSE(model.notificationsBlocked);
    // An unreadable date shows day 0; a person not in the model shows the empty person.
    model.select(2);
    model.notifyViews();
    EXPECT_EQ(view.form().expirationDate_2->date(), QDate(1899, 12, 30));
    model.select(99);
    model.notifyViews();
    EXPECT_EQ(view.form().laIdValue_2->text(), "-1");
    EXPECT_EQ(view.form().edFirstName_2->text(), "");
    // Without rows nothing changes.
    view.form().edFirstName_2->setText("kept");
    model.reload(nullptr);
    model.notifyViews();
    EXPECT_EQ(view.form().edFirstName_2->text(), "kept");
    view.clearPersonData();
    EXPECT_EQ(view.form().edFirstName_2->text(), "");
    EXPECT_EQ(view.form().laIdValue_2->text(), "");
    EXPECT_EQ(view.fieldWidget(10), nullptr);
    EXPECT_EQ(view.fieldWidget(15), nullptr);
}

TEST_F(MatchView, PictureWithScanAndIdImages)
{
    TDatabaseImageViewer scan;
    TDatabaseImageViewer reference;
    scan.setParentWidget(view.scanImageWidget());
    reference.setParentWidget(view.referenceImageWidget());
    const QByteArray red = widgets_test::encodeImage(widgets_test::solidImage(320, 240, Qt::red), "JPEG");
    const QByteArray blue = widgets_test::encodeImage(widgets_test::solidImage(320, 240, Qt::blue), "JPEG");
    scan.setJpegData(red.constData(), red.size());
    reference.setJpegData(blue.constData(), blue.size());
    fillRows();
    model.select(1);
    model.notifyViews();
    view.resize(1280, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    scan.showImage();
    reference.showImage();
    view.selectRow(0);
    QCoreApplication::processEvents();
    view.repaint();
    QCoreApplication::processEvents();
    const QImage shot = widgets_test::grabWindowPixels(view);
    widgets_test::saveScreenshot(shot, "match_view", "search");
    const qreal ratio = view.devicePixelRatioF();
    const auto centre = [&](QWidget* widget) {
        return shot.pixel(widget->mapTo(&view, widget->rect().center()) * ratio);
    };
    const QRgb scanPixel = centre(view.scanImageWidget());
    const QRgb referencePixel = centre(view.referenceImageWidget());
    EXPECT_GT(qRed(scanPixel), 200) << std::hex << scanPixel;
    EXPECT_LT(qBlue(scanPixel), 60) << std::hex << scanPixel;
    EXPECT_GT(qBlue(referencePixel), 200) << std::hex << referencePixel;
    EXPECT_LT(qRed(referencePixel), 60) << std::hex << referencePixel;
    // The images stand side by side, the person frame below them.
    EXPECT_LT(view.scanImageWidget()->mapTo(&view, QPoint(0, 0)).x(),
              view.referenceImageWidget()->mapTo(&view, QPoint(0, 0)).x());
    EXPECT_GE(view.form().paPerson->mapTo(&view, QPoint(0, 0)).y(),
              view.form().frImages->mapTo(&view, QPoint(0, view.form().frImages->height())).y());
    reference.setParentWidget(nullptr);
    scan.setParentWidget(nullptr);
    view.hide();
}

}  // namespace persons_match_view_test
