// Per-host transcoding settings of this computer: whether the client asks a recording server to transcode
// the video it streams here, and down to which data rate. Stored in "transcodesettings.ini" of the client's
// settings folder, encrypted with the local key set, one section per host as entered (hosts are compared
// byte for byte), each with "enabletranscoding" ("1"/"0") and "bandwidth" (kbit/s).
//
//   TranscodeSettings transcoding;
//   transcoding.setPath(settingsDirectory + "transcodesettings.ini");
//   transcoding.load();
//   TranscodeSettings::Value value = transcoding.get(server.Host());   // {false, 512} when unknown
//   transcoding.set(host, {true, 800});
//   if (!transcoding.save()) ...                                       // logged; the map keeps the values
//
// UI thread only; no lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class TranscodeSettings {
public:
    struct Value {
        bool enabled = false;
        int32_t bandwidth = 512;
    };
    // The rate of a host without a stored one.
    static constexpr int32_t kDefaultBandwidth = 512;

    void setPath(const std::string& path) { path_ = path; }
    const std::string& path() const { return path_; }
    // Replaces the map by the file's content; a missing or unreadable file gives an empty map.
    void load();
    // Writes every host of the map into the file; sections of other hosts keep their content. False (logged)
    // when the file could not be written, or when it exists but does not read: its content is never
    // overwritten with defaults.
    bool save();
    // The host's value; a host not in the map reads as {false, 512} and is not added, so that showing a
    // server never stores a rate for it.
    Value get(const std::string& host) const;
    void set(const std::string& host, const Value& value);
    const std::map<std::string, Value>& hosts() const { return hosts_; }

private:
    std::map<std::string, Value> hosts_;
    std::string path_;
};
