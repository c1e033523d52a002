// Hears the move and resize events of a layout's background widget and calls the layout back, so that the
// layout fits itself to a container that changed. Owned by the watched widget (its Qt child).
#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace layout_details {

class BackgroundEvents : public QObject {
    Q_OBJECT

public:
    BackgroundEvents(QWidget* watched, std::function<void()> onMovedOrResized);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onMovedOrResized_;
};

}  // namespace layout_details
