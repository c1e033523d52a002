// The "Advanced" tab of the servers page: the selected recording server's retention, storage,
// transcoding, video-tag, failover and edge settings as plain fields, and the restart button. The view
// shows a ServerTabAdvancedModel and reports every edit through the callback of its field; it never reads
// or writes a server.
//
//   ServerTabAdvancedView view;
//   model.addView(&view);
//   view.onPlaybackLimitEdited = [&] { model.playbackLimit = view.playbackLimit(); };
//
// Each field takes only what its parameter keeps (a number within the parameter's range, a text of at most
// 256 characters without ";", which the settings' value text cannot carry): a field that breaks its rule
// shows the reason under itself and reports no edit; its reason goes to onRefusalChanged. A tab that holds no
// server's settings refuses nothing.
//
// UI thread only. Refreshes set the fields programmatically, which emits no edit signal, so a refresh
// never runs a callback.
#pragma once

#include "client/widgets/inputs/field_check.h"
#include "common/base/models/generic_model.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QLineEdit;

namespace Ui {
class ServerTabAdvancedView;
}

class ServerTabAdvancedView : public QWidget, public GenericView {
    Q_OBJECT

public:
    explicit ServerTabAdvancedView(QWidget* parent = nullptr);
    ~ServerTabAdvancedView() override;
    ServerTabAdvancedView(const ServerTabAdvancedView&) = delete;
    ServerTabAdvancedView& operator=(const ServerTabAdvancedView&) = delete;

    // Refills every field from a ServerTabAdvancedModel; other models are ignored.
    void update(const GenericModel* model) override;
    using GenericView::update;

    // The fields as typed: an integer field gives 0 when it holds no number (empty included).
    int32_t playbackLimit() const;
    int32_t daysToStoreMatches() const;
    int32_t daysToStorePOSMessages() const;
    int32_t externalDBRetentionTime() const;
    int32_t personExpirationPeriod() const;
    int32_t transcodingQuality() const;
    int32_t preEventVideoTag() const;
    int32_t postEventVideoTag() const;
    int32_t videoTagMaxStorage() const;
    bool minimumStorageEnabled() const;
    int32_t minimumStorage() const;
    int32_t minimumStorageThreshold() const;
    int32_t clipRetentionTime() const;
    int32_t clipRetentionSize() const;
    std::string failoverStorePath() const;
    std::string failoverOSUsername() const;
    std::string failoverOSPassword() const;
    std::string edgeTempPath() const;

    Ui::ServerTabAdvancedView* form() const { return form_.get(); }
    // The reason of the first field that refuses its text; empty when all take theirs.
    QString refusal() const { return checks_.reason(); }
    // Told whenever refusal() changes.
    std::function<void(const QString& reason)> onRefusalChanged;

    // One per field (called on every user change) and the restart button; each only when set.
    std::function<void()> onPlaybackLimitEdited;
    std::function<void()> onDaysToStoreMatchesEdited;
    std::function<void()> onDaysToStorePOSMessagesEdited;
    std::function<void()> onPersonExpirationPeriodEdited;
    std::function<void()> onPreEventVideoTagEdited;
    std::function<void()> onTranscodingQualityEdited;
    std::function<void()> onMinimumStorageEdited;
    std::function<void()> onMinimumStorageThresholdEdited;
    std::function<void()> onMinimumStorageEnabledClicked;
    std::function<void()> onRestartServerClicked;
    std::function<void()> onClipRetentionTimeEdited;
    std::function<void()> onClipRetentionSizeEdited;
    std::function<void()> onFailoverStorePathEdited;
    std::function<void()> onFailoverOSUsernameEdited;
    std::function<void()> onFailoverOSPasswordEdited;
    std::function<void()> onExternalDBRetentionTimeEdited;
    std::function<void()> onEdgeTempPathEdited;
    std::function<void()> onPostEventVideoTagEdited;
    std::function<void()> onVideoTagMaxStorageEdited;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_edPlaybackLimit_textEdited(const QString& text);
    void on_edDaysToStoreMatches_textEdited(const QString& text);
    void on_edDaysToStorePOSMessages_textEdited(const QString& text);
    void on_edPersonExpirationPeriod_textEdited(const QString& text);
    void on_edPreEventVideoTag_textEdited(const QString& text);
    void on_edTranscodingQuality_textEdited(const QString& text);
    void on_edMinimumStorage_textEdited(const QString& text);
    void on_edMinimumStorageThreshold_textEdited(const QString& text);
    void on_cxMinimumStorage_clicked();
    void on_btRestartServer_clicked();
    void on_edClipRetentionTime_textEdited(const QString& text);
    void on_edClipRetentionSize_textEdited(const QString& text);
    void on_edFailoverStorePath_textEdited(const QString& text);
    void on_edFailoverOSUsername_textEdited(const QString& text);
    void on_edFailoverOSPassword_textEdited(const QString& text);
    void on_edExternalDBRetentionTime_textEdited(const QString& text);
    void on_edEdgeTempPath_textEdited(const QString& text);
    void on_edPostEventVideoTag_textEdited(const QString& text);
    void on_edVideoTagMaxStorage_textEdited(const QString& text);

private:
    void pairRows();
    void setValidators();
    // Calls the field's callback when the field takes its text.
    void report(QLineEdit* field, const std::function<void()>& callback);

    std::unique_ptr<Ui::ServerTabAdvancedView> form_;
    FieldCheckGroup checks_;
    // The model held a server's settings at the last refresh.
    bool editable_ = false;
};
