// The OSD style editor's previews: OsdStylePreviewImage draws the border the style puts around the video
// (or, when the latency warning is on, the red frame with its cross, which wins); OsdStylePreviewLabel shows
// a caption in the style's colours, opacity and font size. The editor sets the fields directly.
#pragma once

#include <QColor>
#include <QFrame>

class OsdStylePreviewImage : public QFrame {
    Q_OBJECT

public:
    explicit OsdStylePreviewImage(QWidget* parent = nullptr);

    QColor borderColor;
    int borderWidth = 0;
    bool borderShown = false;
    int latencyWidth = 0;
    bool latencyWarningShown = false;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class OsdStylePreviewLabel : public QFrame {
    Q_OBJECT

public:
    explicit OsdStylePreviewLabel(QWidget* parent = nullptr);

    // The frame's style sheet from the fields ("#previewFrame" background, "#previewLabel" caption).
    void applyStyle();

    QColor backgroundColor;
    QColor fontColor;
    int backgroundAlpha = 0;  // The opacity slider's percent x 2.55, truncated.
    int fontSize = 0;  // Points.
};

// On: the preview's style from its fields; off: no style sheet at all.
void setPreviewStyleEnabled(OsdStylePreviewLabel* preview, bool enabled);
