// The decoder control screen: the grid of the chosen decoder's viewports, the decoders to choose from, the
// three layout buttons (1, 4, 9 viewports) and the cameras that are dragged onto a viewport. The views
// observe the models of decoder_models.h and rebuild themselves on every notification; what the operator
// does leaves through the callbacks the decoder control installs.
//
//   DecoderMainView view;
//   decoders.addView(view.decoderComboBox());
//   view.setLayoutTypeCallback([&](int n) { ... });           // 1, 2 or 3
//   view.layoutView()->setViewPortDropCallback([&](int index, const std::string& name,
//                                                  const std::string& streamUri) { ... });
//
// UI thread only.
#pragma once

#include "client/views/devices/decoder_device.h"
#include "common/base/models/generic_model.h"

#include <QComboBox>
#include <QLabel>
#include <QPoint>
#include <QTableWidget>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QMimeData;
class QPushButton;
class QTableWidgetItem;
class QVBoxLayout;

class DecoderComboBox : public QComboBox, public GenericView {
    Q_OBJECT

public:
    explicit DecoderComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}
    // One entry per decoder of the DecoderModel, by name, in model order.
    void update(const GenericModel* model) override;
};

class DecoderViewPort : public QLabel {
    Q_OBJECT

public:
    explicit DecoderViewPort(QWidget* parent = nullptr);
    // The name when there is one, else the connection address.
    void refreshText();
    // Takes the camera of a drag text; false (nothing taken) unless it is the four-part device form with a
    // stream address, so text from another program cannot clear a decoder's viewport.
    bool takeDropText(const QString& text);

    std::function<void(DecoderViewPort* port)> onDropped;
    int32_t index = 0;
    std::string name;
    std::string connectionUri;
    decoder::Device dropped;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class LayoutView : public QLabel, public GenericView {
    Q_OBJECT

public:
    using DropCallback = std::function<void(int index, const std::string& name, const std::string& streamUri)>;

    explicit LayoutView(QWidget* parent = nullptr);
    void setViewPortDropCallback(DropCallback callback) { onDrop_ = std::move(callback); }
    // New viewports for the decoder::LayoutModel: n x n, row by row.
    void update(const GenericModel* model) override;
    void onViewPortDropped(DecoderViewPort* port);
    QGridLayout* grid() const { return grid_; }

private:
    QGridLayout* grid_;
    DropCallback onDrop_;
};

class DeviceListWidget : public QTableWidget, public GenericView {
    Q_OBJECT

public:
    explicit DeviceListWidget(QWidget* parent = nullptr);
    // One row per camera of the device model: its name, and its text form as the row's user data.
    void update(const GenericModel* model) override;
    // What a drag of the row carries: the camera's text form as "text/plain"; null for no row.
    static QMimeData* dragData(const QTableWidgetItem* item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint pressPosition_;
};

class Ui_DecoderMainView {
public:
    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);

    QHBoxLayout* horizontalLayout = nullptr;
    LayoutView* layoutView = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frame_2 = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QLabel* label = nullptr;
    DecoderComboBox* decoders = nullptr;
    // What the control says of the decoder (waiting for it, no answer); hidden while empty.
    QLabel* status = nullptr;
    QFrame* frame = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QPushButton* layoutType1x1 = nullptr;
    QPushButton* layoutType2x2 = nullptr;
    QPushButton* layoutType3x3 = nullptr;
    DeviceListWidget* devices = nullptr;
};

class DecoderMainView : public QWidget {
    Q_OBJECT

public:
    explicit DecoderMainView(QWidget* parent = nullptr);
    ~DecoderMainView() override;

    LayoutView* layoutView() const { return ui_->layoutView; }
    DecoderComboBox* decoderComboBox() const { return ui_->decoders; }
    DeviceListWidget* deviceList() const { return ui_->devices; }
    Ui_DecoderMainView* form() const { return ui_.get(); }
    // 1, 2 or 3 viewports a side.
    void setLayoutTypeCallback(std::function<void(int dimension)> callback) { onLayoutType_ = std::move(callback); }
    // The chosen decoder's name.
    void setDecoderCallback(std::function<void(const std::string& name)> callback) { onDecoder_ = std::move(callback); }
    // A line about the decoder under the decoders' list; empty hides it.
    void setStatusText(const QString& text);
    QString statusText() const;
    // While the control waits for the decoder its layout buttons are off (a click would only queue more).
    void setBusy(bool busy);

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_layoutType1x1_clicked();
    void on_layoutType2x2_clicked();
    void on_layoutType3x3_clicked();
    void on_decoders_activated(int index);

private:
    void layoutType(int dimension);

    std::unique_ptr<Ui_DecoderMainView> ui_;
    std::function<void(int dimension)> onLayoutType_;
    std::function<void(const std::string& name)> onDecoder_;
};
