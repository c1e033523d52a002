// Process data whose whole content is one text: VCA overlays as SVG, on-screen messages, the per-frame
// privacy-mask document and VCA blobs. The text travels with its terminating zero.
#pragma once

#include <string>

#include "common/model/analytics/process/process_data.h"

namespace vms_common::kova_core {

namespace details {

// What the text records share: the text with its terminating zero on the wire, and the forced flag.
class TextProcessData : public TProcessData {
public:
    // The text up to its first zero within the bytes (the received field may carry padding).
    void setData(const char* bytes, int32_t length);
    const char* data() const override { return text_.c_str(); }
    int32_t size() const override { return static_cast<int32_t>(text_.size()); }
    // When valid: true without writing (the loader never sets valid on these records). Else the record's
    // type, version 1, the record's own time.
    bool saveTo(const kova::TDateTime& frameTime, IProcessDataWriter& writer) override;
    // forced := false, then the base reset; the text stays.
    void reset() override;

    const std::string& text() const { return text_; }
    void setText(const std::string& text) { text_ = text; }
    bool isForced() const { return forced_; }
    void setForced(bool forced) { forced_ = forced; }

protected:
    TextProcessData(int32_t kind, const char* typeName);
    void addTextField(network::TNVPacket& packet) const;
    bool writeText(IProcessDataWriter& writer);

private:
    const char* typeName_;
    std::string text_;
    bool forced_ = false;
};

}  // namespace details

class SvgProcessData : public details::TextProcessData {
public:
    SvgProcessData();

    // The record's field with the text and its zero when the device's "VcaShowAlarms" is true or forced is
    // set.
    void toPacket(network::TNVPacket& packet, TDeviceSettings& device, TProcessSettings& settings,
                  int streamIndex) override;
    using TProcessData::toPacket;

protected:
    SvgProcessData(int32_t kind, const char* typeName);
};

class OSMProcessData : public SvgProcessData {
public:
    OSMProcessData();
    // Type "OSM", version 1, the record's own time, whatever the valid flag.
    bool saveTo(const kova::TDateTime& frameTime, IProcessDataWriter& writer) override;
};

class BlurProcessData : public SvgProcessData {
public:
    BlurProcessData();
    // Always the field 0x40110182 with the text and its zero.
    void toPacket(network::TNVPacket& packet, TDeviceSettings& device, TProcessSettings& settings,
                  int streamIndex) override;
    using SvgProcessData::toPacket;
    // Type "Blur", version 1, the record's own time, whatever the valid flag.
    bool saveTo(const kova::TDateTime& frameTime, IProcessDataWriter& writer) override;
};

// Same fields as SvgProcessData (but not one of them), its field added only when forced is set.
class VcaBlobProcessData : public details::TextProcessData {
public:
    VcaBlobProcessData();
    void toPacket(network::TNVPacket& packet, TDeviceSettings& device, TProcessSettings& settings,
                  int streamIndex) override;
    using TProcessData::toPacket;
};

}  // namespace vms_common::kova_core
