// Reads what the client's own views put into a drag: the tree views that accept drops build one decoder
// per drag event and ask it for the drop's format, its kind code and its payload.
//
//   MimeDataDecoder decoder;
//   if (!decoder.getFormat(*event->mimeData()).empty()) event->acceptProposedAction();
//   int kind = -1; std::string ids;
//   if (decoder.decodeResources(*event->mimeData(), &kind, &ids)) ...   // ids: "17" or "5;9"
//
// Formats are "text/x-ryx-" and a kind word. A payload is the format's data up to its first zero byte;
// identifiers inside it stay escaped ("%3B" for ";"). Item models drag rows of ";"-separated fields in the
// drag's text, rows separated by the four characters "/n/r"; a row's identifier is its second field.
// Nothing here changes the drop, throws or logs.
#pragma once

#include <map>
#include <string>

class QMimeData;

class MimeDataDecoder {
public:
    MimeDataDecoder();

    // The format under which the drop is read: the last format of the drop that one of the tables knows,
    // or "text/x-ryx-user" whenever the drag's text starts with the field "user"; "" for none.
    std::string getFormat(const QMimeData& data) const;
    // Through the group-devices table: false (kind -1, data "") for a foreign drop; else the payload and
    // the table's kind (0 for a format only the other tables know).
    bool decodeGroupDevices(const QMimeData& data, int* kind, std::string* payload) const;
    // Through the resource table, with the text rows' identifiers (joined by ";") when the format carries
    // no data. A row without a second field adds nothing.
    bool decodeResources(const QMimeData& data, int* kind, std::string* payload) const;

private:
    std::map<std::string, int> groupDevices_;
    std::map<std::string, int> resources_;
    std::map<std::string, int> cameras_;
};
