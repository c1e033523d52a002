// QCustomImage: the label that shows a still picture (person database, recorded events, the still-image
// export). It keeps the picture at full size and shows it scaled to the label, 2 pixels smaller each way so
// the style sheet's selection border (#c2cd23 while "selected") never covers it.
//
// Scale modes: 0 the picture as it is, 1 stretched over the label, 2 (default) scaled keeping its aspect
// ratio. Clicks are reported per button through function objects, for every release wherever the press was.
// UI thread only.
#pragma once

#include "client/widgets/controls/custom_label.h"

#include <QPixmap>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>

class QCustomImage : public QCustomLabel {
    Q_OBJECT
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected RESET resetSelected NOTIFY selectedChanged)
    Q_PROPERTY(bool selectable READ isSelectable WRITE setSelectable RESET resetSelectable NOTIFY selectableChanged)

public:
    explicit QCustomImage(QWidget* parent = nullptr);
    ~QCustomImage() override;

    // Keeps a copy of the picture and shows it.
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return *picture_; }
    // 0, 1 or 2; another value changes neither flag but still re-renders.
    void setScaleMode(int mode);
    int scaleMode() const { return scaleMode_; }
    // Where a centred picture of the shown size lies in the label.
    QRect pictureRect() const;
    QSize pictureSize() const { return pictureSize_; }
    QSize shownSize() const { return shownSize_; }

    bool isSelected() const { return selected_; }
    // Only a selectable image can be selected.
    void setSelected(bool selected);
    void resetSelected();
    bool isSelectable() const { return selectable_; }
    // Clearing it unselects the image.
    void setSelectable(bool selectable);
    void resetSelectable();

    std::function<void(QCustomImage*)> onLeftClick;
    std::function<void(QCustomImage*)> onMiddleClick;
    std::function<void(QCustomImage*)> onRightClick;
    std::function<void(QCustomImage*)> onDoubleClick;
    std::function<void(QCustomImage*)> onSelectedChanged;
    std::function<void(QCustomImage*, int x, int y)> onPress;
    std::function<void(QCustomImage*)> onMouseMove;

signals:
    void pictureResized();
    void selectedChanged();
    void selectableChanged();

protected slots:
    void on_this_selectedChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void renderPicture();

    std::unique_ptr<QPixmap> picture_;
    int scaleMode_ = 2;
    bool stretch_ = false;
    bool keepAspect_ = true;
    bool centred_ = true;
    QSize pictureSize_{0, 0};
    QSize shownSize_{0, 0};
    bool selectable_ = false;
    bool selected_ = false;
};
