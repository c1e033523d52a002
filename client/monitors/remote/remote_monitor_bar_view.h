// The bar over a local monitor that shows another client's layout: the layout picture, the name of the
// mirrored monitor with its address and layout, and a close button that ends remote control.
//
//   RemoteMonitorBarView bar;
//   bar.onClose = [&] { remote.close(); };
//   bar.setTitle("Monitor 1 (192.168.77.2) - Demo 2x2");
//
// UI thread only.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QHBoxLayout;
class QLabel;
class QPushButton;

class Ui_RemoteMonitorBarView {
public:
    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);

    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* laVideoWallIcon = nullptr;
    QLabel* laMonitorName = nullptr;
    QPushButton* pbClose = nullptr;
};

class RemoteMonitorBarView : public QWidget {
    Q_OBJECT

public:
    explicit RemoteMonitorBarView(QWidget* parent = nullptr);
    ~RemoteMonitorBarView() override;

    // The title is UTF-8: monitor and layout names come from the other client as UTF-8 texts.
    void setTitle(const std::string& title);
    QString title() const;
    Ui_RemoteMonitorBarView* form() const { return ui_.get(); }

    // Called by the close button; skipped while empty.
    std::function<void()> onClose;

private slots:
    void on_pbClose_clicked();

private:
    std::unique_ptr<Ui_RemoteMonitorBarView> ui_;
};
