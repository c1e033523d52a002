// The bases of the search tabs' forms: the tab's name, its two date-time fields (shown in local time, held
// as UTC day counts) with the rules that keep the range valid, and the callbacks through which the tab's
// controller follows the form. KovaSearchBasicViewWithServer adds a choice of recording server,
// KovaSearchBasicViewWithVideo a location and device choice with a live preview panel.
//
//   class TfoKovaSearchPOS : public KovaSearchBasicViewWithServer {
//       ... builds its widgets, then:  name = kSearchViewPos; initDateTimeEdits();
//       QDateTimeEdit* startDateTimeEdit() const override { return ui->dtStartDateTime; }
//   };
//   view->onRangeEdited = [&] { tab.rangeEdited(); };
//   kova::TDateTime from = view->startDateTime();        // the field's local time as UTC
//
// The fields accept 1970-01-01 to 2038-01-18 and show the locale's short date and long time with
// milliseconds. Changing one field so that the start lies after the end moves the other field to it; a
// start or end in the future is set back to now (both compared as UTC).
//
// UI thread only.
#pragma once

#include "client/widgets/base/custom_widget.h"
#include "common/system/datetime/date_time.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QDateTimeEdit;
class TfoViewerPanel;

namespace vms_common::kova_core {
class TDeviceSettings;
}
namespace vms_common::kova_core_client {
class TDeviceSettingsList;
class TKovaServer;
}  // namespace vms_common::kova_core_client

// The names that identify the tabs (the layout finds a tab by its view's name).
inline constexpr char kSearchViewBasic[] = "KovaSearchBasicView";
inline constexpr char kSearchViewMotion[] = "Motion";
inline constexpr char kSearchViewPlavik[] = "KovaSearchPlavik";
inline constexpr char kSearchViewEvents[] = "KovaSearchEvents";
inline constexpr char kSearchViewPos[] = "KovaSearchPos";
inline constexpr char kSearchViewIntercom[] = "KovaSearchIntercom";
inline constexpr char kSearchViewVca[] = "KovaSearchVca";

// The display format of the search forms' date-time fields: the locale's short date, a blank and its long
// time without the time zone, the first "ss" shown as "ss.zzz" (Qt's "AP" for the day half).
QString localeDateTimeMsFormat();

class KovaSearchBasicView : public QCustomWidget {
    Q_OBJECT

public:
    using Device = vms_common::kova_core::TDeviceSettings;
    using DeviceList = vms_common::kova_core_client::TDeviceSettingsList;
    using Server = vms_common::kova_core_client::TKovaServer;

    // The earliest and latest dates the fields accept.
    static QDate firstDate() { return QDate(1970, 1, 1); }
    static QDate lastDate() { return QDate(2038, 1, 18); }

    explicit KovaSearchBasicView(QWidget* parent = nullptr);
    ~KovaSearchBasicView() override;

    // ---- Virtual operations (the forms override what they have)
    // Nothing here.
    virtual void setServers(const std::vector<Server*>& servers);
    virtual void createPanel();
    virtual void setDeviceList(DeviceList* list);
    // Null here.
    virtual DeviceList* deviceList() const;
    virtual TfoViewerPanel* panel() const;
    virtual Device* selectedDevice() const;
    // The form's two fields.
    virtual QDateTimeEdit* startDateTimeEdit() const = 0;
    virtual QDateTimeEdit* endDateTimeEdit() const = 0;

    // Shows or hides the form, then calls the shown or hidden callback.
    void setVisible(bool visible) override;

    // Connects the fields to the range rules, sets their display format and their date limits. Each form
    // calls it once its widgets exist.
    void initDateTimeEdits();
    // The UTC values shown as local time, the fields' signals blocked while they are set.
    void setDateTimeRange(const kova::TDateTime& start, const kova::TDateTime& end);
    // From UTC now less ten minutes to UTC now.
    void resetDateTimeRange();
    // A field's local date-time as UTC (a wall-clock hour that occurs twice counts as standard time).
    kova::TDateTime startDateTime() const;
    kova::TDateTime endDateTime() const;
    std::pair<kova::TDateTime, kova::TDateTime> dateTimeRange() const;
    // Every callback emptied: the controller that set them is going.
    void clearCallbacks();

    // The tab's identity (one of the kSearchView names).
    std::string name = kSearchViewBasic;

    std::function<void()> onShown;
    std::function<void()> onHidden;
    // Editing of a date-time field finished.
    std::function<void()> onRangeEdited;
    std::function<void()> onDeviceChanged;
    // The selected device should be shown, without stopping the video first.
    std::function<void()> onDeviceShown;

    // The date-time of a field as UTC, and a UTC value as the field's local date-time.
    static kova::TDateTime fieldToUtc(const QDateTime& local);
    static QDateTime utcToField(const kova::TDateTime& utc);

protected slots:
    void dtStartDateTimeChange(const QDateTime& value);
    void dtStartDateTimeEdited();
    void dtEndDateTimeChange(const QDateTime& value);
    void dtEndDateTimeEdited();

protected:
    static void callIfSet(const std::function<void()>& callback);
};

class KovaSearchBasicViewWithServer : public KovaSearchBasicView {
    Q_OBJECT

public:
    using KovaSearchBasicView::KovaSearchBasicView;

    // Fills the server box in list order (text the server's name, the server as item data), selects the
    // row that was current (or the first), and reports it as activated.
    void setServers(const std::vector<Server*>& servers) override;
    virtual QComboBox* serverComboBox() const = 0;
    // The server of the box's current item; null when none.
    Server* selectedServer() const;
    // Its id; 0 when none (a search then goes to every server).
    uint64_t selectedServerId() const;
};

class KovaSearchBasicViewWithVideo : public KovaSearchBasicView {
    Q_OBJECT

public:
    using KovaSearchBasicView::KovaSearchBasicView;

    // A live panel without its own mouse handling in the video frame.
    void createPanel() override;
    // Stores the list (null changes nothing) and fills the location and device choices from it.
    void setDeviceList(DeviceList* list) override;
    DeviceList* deviceList() const override { return deviceList_; }
    TfoViewerPanel* panel() const override { return panel_; }
    // The device of the chosen row under the chosen location; null when there is none.
    Device* selectedDevice() const override;
    // After the base's: selects the remembered location and device again.
    void setVisible(bool visible) override;

    virtual QWidget* videoFrame() const = 0;
    virtual QComboBox* deviceComboBox() const = 0;
    virtual QComboBox* locationComboBox() const = 0;
    virtual void onDeviceIndexChanged(int index);
    virtual void onLocationIndexChanged(int index);
    // A negative index chooses the first row when there is one.
    virtual void selectDevice(int index);
    virtual void selectLocation(int index);

    int deviceIndex() const { return deviceIndex_; }
    int locationIndex() const { return locationIndex_; }

protected:
    // The location box filled from the list, "All locations" translated; signals blocked.
    void fillLocations();
    // The device box filled with the devices of the location; signals blocked.
    void fillDevices(int location);

    TfoViewerPanel* panel_ = nullptr;  // Qt child of the video frame.
    DeviceList* deviceList_ = nullptr;  // Not owned.
    int deviceIndex_ = 0;
    int locationIndex_ = 0;
};
