// Recording fakes of the layout editor's forms for the layout controller's setup-mode tests: the layout manager
// (a 400-pixel-wide frameless window whose mouse release reports the screen it was let go on, as the real
// one does), the new-layout dialog, the name dialog and the event-history settings dialog. Their runs are
// scripted by the tests.
#pragma once

#include "client/viewer/controllers/layout_editor_forms.h"
#include "client/viewer/panels/viewer_panel_counter.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace editing_test {

// The manager's window: a release over it reports the number of the screen that holds it.
class EditManagerWindow : public QWidget {
public:
    // Stays empty until an owner assigns it; the argument is an index into
    // QGuiApplication::screens().
    std::function<void(int screen)> released;

protected:
    // Without a native window there is no windowHandle() and so no screen, in which case nothing
    // is reported. The widget must have been shown, or otherwise given a native window, before a
    // release counts.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The window's own screen: Xvfb's Xinerama heads overlap, so a position names none.
        QScreen* screen = windowHandle() != nullptr ? windowHandle()->screen() : nullptr;
        // Calling an empty std::function would throw, and a null screen would be looked up as
        // index -1, so both are ruled out first.
        if (released && screen != nullptr) {
            released(QGuiApplication::screens().indexOf(screen));
        }
        // The base handler runs whether or not a screen was reported, so the event keeps QWidget's
        // usual treatment.
        QWidget::mouseReleaseEvent(event);
    }
};

// One object answers for the manager and every settings group it hands out.
class EditFakeManager : public TfoLayoutManager,
                        public TfoLayoutSettings,
                        public TfoLayoutDeviceSettings,
                        public TfoLayoutVideoFitSettings,
                        public TfoLayoutDewarpSettings,
                        public TfoLayoutButtonSettings,
                        public TfoLayoutHtmlSettings,
                        public TfoLayoutCounterSettings {
public:
    // Builds the window and joins its releases to onScreenChanged, which is inherited from the
    // interfaces. The window is not shown here; that is left to whoever uses the fake.
    EditFakeManager()
    {
        window.resize(400, 600);
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        QPalette colours = window.palette();
        colours.setColor(QPalette::Window, QColor(0x3a, 0x3a, 0x3a));
        window.setPalette(colours);
        // With autofill on, Qt paints the palette's Window colour behind the widget, so the dark
        // grey set above covers the whole area.
        window.setAutoFillBackground(true);
        // Reports only a screen that differs from the stored one, and does not store the new one
        // itself. With screen_ at 1, a release on screen 0 calls onScreenChanged(0), and does so
        // again on each further release there until setScreenIndex(0) is called. Capturing `this`
        // is sound because the window is a member and cannot outlive the object.
        window.released = [this](int screen) {
            if (screen != screen_ && onScreenChanged) {
                onScreenChanged(screen);
            }
        };
    }

    // The window is a member, so the pointer is good only as long as the fake lives and must not
    // be deleted by the caller.
    QWidget* widget() override { return &window; }
    // Appends one (audio, timeline) pair per call, so a test can check both the values and how
    // often they were offered.
    void offerPanelKinds(bool audio, bool timeline) override { offered.emplace_back(audio, timeline); }
    int screenIndex() const override { return screen_; }
    // Only moves the baseline that releases are compared with; it neither moves the window nor
    // fires onScreenChanged.
    void setScreenIndex(int index) override { screen_ = index; }
    // The requested height is logged, not applied: the window keeps its own size.
    void fitHeight(int height) override { heights.push_back(height); }

    std::string getSelectedLayoutName() const override { return layoutName; }
    // This and the other group accessors below return the same object, so whatever is set through
    // one group shows up in the fields the test reads directly.
    TfoLayoutSettings& layoutSettings() override { return *this; }
    int getResolutionIndex() const override { return resolutionIndex; }
    // Records the limit without clamping resolutionIndex to it.
    void setResolutionMaximum(int maximum) override { resolutionMaximum = maximum; }
    int getGridSize() const override { return gridSize; }
    bool isShowGrid() const override { return showGrid; }
    bool isFullResolution() const override { return fullResolution; }
    bool hasTargetMode() const override { return targetMode; }
    bool isSetupMenusChecked() const override { return setupMenus; }
    void setSetupMenusChecked(bool checked) override { setupMenus = checked; }
    void setLayoutControlsEnabled(bool on) override { layoutControls = on; }
    // Counts the call and leaves layoutName and the other layout values as the test set them.
    void clearLayoutFields() override { ++layoutFieldClears; }
    // Goes through the two partial clears, so one clearAll() raises layoutFieldClears and
    // panelFieldClears by one each and looks the same in the counters as two separate calls.
    void clearAll() override
    {
        clearLayoutFields();
        clearPanelFields();
    }
    void refillLists() override { ++refills; }

    void setPanelControlsEnabled(bool on) override { panelControls = on; }
    // Resets name, position and size only. Position becomes (0, 0), while a default QSize is the
    // invalid (-1, -1), not an empty 0 by 0. The panel type and the device, button, HTML and other
    // group values survive.
    void clearPanelFields() override
    {
        ++panelFieldClears;
        panelName.clear();
        position = QPoint();
        size = QSize();
    }
    void setPosition(const QPoint& value) override { position = value; }
    QPoint getPosition() const override { return position; }
    void setSize(const QSize& value) override { size = value; }
    QSize getSize() const override { return size; }
    void setPanelName(const std::string& name) override { panelName = name; }
    std::string getPanelName() const override { return panelName; }
    void setPanelType(int code) override { panelType = code; }
    int getPanelType() const override { return panelType; }

    TfoLayoutDeviceSettings& deviceSettings() override { return *this; }
    TfoLayoutVideoFitSettings& videoFitSettings() override { return *this; }
    TfoLayoutDewarpSettings& dewarpSettings() override { return *this; }
    TfoLayoutButtonSettings& buttonSettings() override { return *this; }
    TfoLayoutHtmlSettings& htmlSettings() override { return *this; }
    TfoLayoutCounterSettings& counterSettings() override { return *this; }

    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* list) override { devices = list; }
    // What is shown and what is read back are kept apart: after setDevice(7, 3) the shown fields
    // hold 7 and 3, but getServerId() and getDeviceId() still return serverId and deviceId, which
    // the test sets to play the user's choice.
    void setDevice(uint64_t server, int device) override
    {
        shownServer = server;
        shownDevice = device;
    }
    uint64_t getServerId() const override { return serverId; }
    int getDeviceId() const override { return deviceId; }
    void setOsdStyle(int id) override { osdStyle = id; }
    int getOsdStyle() const override { return osdStyle; }
    void setOsm(const std::string& id) override { osm = id; }
    std::string getOsm() const override { return osm; }
    void setVideoFit(int mode) override { videoFit = mode; }
    int getVideoFit() const override { return videoFit; }
    void setDewarpType(const std::string& type) override { dewarpType = type; }
    std::string getDewarpType() const override { return dewarpType; }
    void setDewarpVisualization(bool on) override { visualization = on; }
    bool isDewarpVisualization() const override { return visualization; }
    void setButtonType(int type) override { buttonType = type; }
    int getButtonType() const override { return buttonType; }
    void setButtonAlignmentIndex(int index) override { alignmentRow = index; }
    int getButtonAlignmentIndex() const override { return alignmentRow; }
    void setButtonCaption(const std::string& value) override { caption = value; }
    std::string getButtonCaption() const override { return caption; }
    void setButtonSubCaption(const QString& value) override { subCaption = value; }
    QString getButtonSubCaption() const override { return subCaption; }
    void setButtonFont(const QFont& value) override { font = value; }
    QFont buttonFont() const override { return font; }
    void setButtonFontColour(const QColor& value) override { colour = value; }
    QColor buttonFontColour() const override { return colour; }
    void setHtmlFolder(const std::string& value) override { folder = value; }
    std::string getHtmlFolder() const override { return folder; }
    void setHtmlUrl(const std::string& value) override { url = value; }
    std::string getHtmlUrl() const override { return url; }
    // The cast wraps a negative value, so -1 would be stored as 4294967295.
    void setReloadTimeout(int seconds) override { reload = static_cast<uint32_t>(seconds); }
    uint32_t getReloadTimeout() const override { return reload; }
    void setReloadActive(bool on) override { reloadActive = on; }
    bool isReloadActive() const override { return reloadActive; }
    // Has no matching getter here; tests read the `counter` field.
    void setCounterSettings(const CounterConfigInfo& value) override { counter = value; }

    EditManagerWindow window;
    std::vector<std::pair<bool, bool>> offered;
    std::vector<int> heights;
    std::string layoutName;
    int resolutionIndex = 0;
    // Starts at -1 so that a test can tell "not set yet" from a maximum of 0.
    int resolutionMaximum = -1;
    int gridSize = 20;
    bool showGrid = false;
    bool fullResolution = false;
    bool targetMode = true;
    bool setupMenus = false;
    bool layoutControls = false;
    bool panelControls = false;
    int layoutFieldClears = 0;
    int panelFieldClears = 0;
    int refills = 0;
    QPoint position;
    QSize size;
    std::string panelName;
    int panelType = 0;
    // Borrowed pointer: it is stored as given, not followed or freed here.
    vms_common::kova_core_client::TDeviceSettingsList* devices = nullptr;
    uint64_t shownServer = 0;
    int shownDevice = 0;
    uint64_t serverId = 0;
    int deviceId = 0;
    int osdStyle = 0;
    std::string osm;
    int videoFit = 0;
    std::string dewarpType;
    bool visualization = false;
    int buttonType = 0;
    int alignmentRow = 0;
    std::string caption;
    QString subCaption;
    QFont font;
    QColor colour;
    std::string folder;
    std::string url;
    uint32_t reload = 0;
    bool reloadActive = false;
    CounterConfigInfo counter;

private:
    // No listed screen has index -1, so until setScreenIndex() is called a release on any listed
    // screen counts as a change.
    int screen_ = -1;
};

// The new-layout dialog: its answers are the test's; execute runs `run` (shown meanwhile) and returns its
// verdict.
class EditFakeNewLayout : public TfoNewLayout {
public:
    QWidget* widget() override { return &window; }
    // `run` stands in for the modal loop: the window is visible while it executes, so it can fill
    // in answers, fire callbacks or inspect the dialog before returning true to accept. With no
    // `run` set, the dialog appears briefly and counts as cancelled.
    bool execute() override
    {
        window.show();
        const bool accepted = run ? run() : false;
        window.hide();
        return accepted;
    }
    // Keeps every verdict in call order, so a test can follow validity through a series of edits
    // and not just see the last one.
    void showNameValidity(bool valid) override { validity.push_back(valid); }
    void setResolutionMaximum(int maximum) override { resolutionMaximum = maximum; }
    // Shares its field with resolutionIndex(), so an index set by the code under test is read back
    // unless the test overwrites it.
    void setResolutionIndex(int index) override { resolution = index; }
    int resolutionIndex() const override { return resolution; }
    void showResolution(int width, int height) override { shownResolution = QSize(width, height); }
    std::string layoutName() const override { return name; }
    bool isFullResolution() const override { return fullResolution; }
    std::string monitorTag() const override { return tag; }
    std::string monitorName() const override { return monitor; }
    bool isGenerateLayout() const override { return generate; }
    bool isFromTemplate() const override { return fromTemplate; }
    int templateId() const override { return templateNumber; }
    std::string templateName() const override { return templateLayout; }
    bool isLive() const override { return live; }
    bool includeControls() const override { return controls; }
    int rowCount() const override { return rows; }
    int columnCount() const override { return columns; }
    int videoFit() const override { return fit; }

    QWidget window;
    std::function<bool()> run;
    std::vector<bool> validity;
    int resolutionMaximum = -1;
    int resolution = 0;
    QSize shownResolution;
    std::string name;
    // The defaults describe a live, full-resolution layout of one row and one column with neither
    // template nor generation; a test changes only what it needs.
    bool fullResolution = true;
    std::string tag;
    std::string monitor;
    bool generate = false;
    bool fromTemplate = false;
    int templateNumber = 0;
    std::string templateLayout;
    bool live = true;
    bool controls = false;
    int rows = 1;
    int columns = 1;
    int fit = 0;
};

// The name dialog, scripted through `run` like the new-layout dialog, with the text put in and the
// text read out held separately.
class EditFakeNameDialog : public TfoAddItem {
public:
    QWidget* widget() override { return &window; }
    void setLabel(const std::string& caption) override { label = caption; }
    // Does not feed name(): after setName("Lobby"), name() still returns `typed`, which is empty
    // until the test fills it.
    void setName(const std::string& value) override { shownName = value; }
    // The pattern is only recorded; `typed` is not checked against it.
    void setValidator(const std::string& value) override { pattern = value; }
    bool execute() override
    {
        window.show();
        const bool accepted = run ? run() : false;
        window.hide();
        return accepted;
    }
    std::string name() const override { return typed; }
    void showNameValidity(bool valid) override { validity.push_back(valid); }

    QWidget window;
    std::function<bool()> run;
    std::string label;
    std::string shownName;
    std::string pattern;
    std::string typed;
    std::vector<bool> validity;
};

// Settings dialog without a window or a script: the answer is fixed beforehand in `accept` and
// `edited`.
class EditFakeHistorySettings : public TfoEventHistorySettings {
public:
    void setSettings(const EventHistorySettings& value) override { given = value; }
    // Returns `edited`, not what setSettings() stored, so a test that accepts must fill `edited`
    // first or the caller gets default-constructed settings.
    EventHistorySettings settings() const override { return edited; }
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* list) override { devices = list; }
    void setLinkTargets(const std::vector<std::string>& value) override { targets = value; }
    // Returns at once with the preset verdict, which is a cancel by default.
    bool execute() override { return accept; }

    EventHistorySettings given;
    EventHistorySettings edited;
    vms_common::kova_core_client::TDeviceSettingsList* devices = nullptr;
    std::vector<std::string> targets;
    bool accept = false;
};

}  // namespace editing_test
