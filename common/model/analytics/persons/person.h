// One person of the person database: a number and seventeen text values in a fixed field order, plus an
// optional folder on disk holding the person's reference images and their angles.
//
// Text form: the seventeen values joined with ";" ("12;Ann;Lee;;;;;;;;;;;;;;"), the form in which the
// person database messages carry a person. A value can therefore never hold ";" (nor CR, LF or NUL):
// setField refuses such texts.
//
// Folder: "<base>/%.8d.person" with "RefImage_<n>.jpg" per image and the encrypted "settings.ini"
// (local key set) holding each image's angle in section "<n>", key "angle". An older single
// "RefImage.jpg" becomes image 0 the first time image 0 is read, written or deleted.
//
// A person has no lock; it belongs to one list or one screen at a time.
#pragma once

#include <cstdint>
#include <string>

#include "common/base/strings/string_list.h"

namespace kova {
class TDateTime;
}

namespace vms_common::network {
class TNVPacket;
}

namespace vms_common::kova_core {

class TPerson {
public:
    // Field indexes.
    enum Field : int32_t {
        FieldId = 0,
        FieldFirstName = 1,
        FieldLastName = 2,
        FieldAddress = 3,
        FieldPostalCode = 4,
        FieldCity = 5,
        FieldPhone = 6,
        FieldFax = 7,
        FieldMobile = 8,
        FieldLicensePlate = 9,
        FieldLastNamePrefix = 10,
        FieldNotes = 11,
        FieldReference = 12,
        FieldExpirationDate = 13,
        FieldEnableExpirationDate = 14,
        FieldAccessExpirationDate = 15,
        FieldEnableAccessExpirationDate = 16,
    };
    static constexpr int32_t FieldCount = 17;

    // The 17 field names, "id" first, "enableaccessexpirationdate" last.
    static const kova::StringList& FieldNames;
    // 17 empty texts: the values of a new person.
    static const kova::StringList& EmptyValues;

    // Id 0, no folder, 17 empty values.
    TPerson();

    // The values joined with ";": always 16 separators.
    std::string toText() const;
    // Splits the text at ";" (each piece trimmed of blanks, a final empty piece dropped); piece i replaces
    // value i for the first 17 pieces, the other values stay. Piece 0 also sets the id. Pieces beyond the
    // 17th are ignored and logged.
    void fromText(const std::string& text);

    // The value at 0 to 16; empty for any other index. A reference into the person, valid while it is
    // unchanged, so that reading every field of a list copies nothing.
    const std::string& field(int32_t index) const;
    // Replaces the value at 0 to 16; for index 0 the id becomes the text's number (see setId). Refused
    // (false, nothing changed) for another index and for a text holding ";", CR, LF or NUL.
    bool setField(int32_t index, const std::string& text);
    static std::string fieldName(int32_t index);
    static kova::StringList allFieldNames();
    // Position of the exact (case-sensitive) name, -1 when absent.
    static int32_t fieldIndex(const std::string& name);
    std::string fieldByName(const std::string& name) const;

    int32_t id() const { return id_; }
    // Writes the decimal text into value 0 and takes the id from it again, so a negative id reads as 0.
    void setId(int32_t id);
    // "first last", the one that is set, or empty.
    std::string displayName() const;
    // True unless the access expiry is switched on (value 16, a true bool text) and the date's day lies
    // after the day of the access expiry (value 15; a text that is no date counts as day 0). NaN dates
    // have no access when the expiry is on.
    bool hasAccessAt(const kova::TDateTime& date) const;

    // Keeps the base folder (one trailing "/" dropped), forms the person folder from it and the current
    // id and creates it with its parents; true when it exists afterwards. A later setId does not move it.
    bool setFolder(const std::string& baseFolder);
    // Deletes the person folder with everything in it, following no symbolic link; false when anything
    // is left behind.
    bool removeFolder();
    const std::string& baseFolder() const { return baseFolder_; }
    const std::string& personFolder() const { return personFolder_; }

    // Replaces reference image `index` by the bytes (written to a temporary file and renamed over the
    // old one), then stores its angle. False, logged, when the image could not be written (the old image
    // and angle stay) or the angle could not be stored. Without a person folder nothing is written.
    bool SaveReferenceImage(const void* bytes, int64_t length, int32_t index, int32_t angle);
    // Removes reference image `index`; true when no such image is left.
    bool deleteReferenceImage(int32_t index);
    // Stores the angle of image `index` in "settings.ini"; false when the file could not be written.
    bool SaveRefImageAngle(int32_t index, int32_t angle);
    // The angle of image `index`; 0 when the file, section or key is missing or holds no number.
    void LoadRefImageAngle(int32_t index, int32_t& angle);
    // Appends image `index` to the packet: field 0x00090001 with the image bytes (empty when there is
    // none), 0x40010037 with the angle and 0x40010038 with the index (4 bytes each).
    void LoadReferenceImage(network::TNVPacket& packet, int32_t index);

    // The file of reference image `index` ("" without a person folder).
    std::string referenceImagePath(int32_t index) const;

private:
    void setIdFromText(const std::string& text);
    void moveLegacyImageToFirst();
    std::string settingsPath() const;

    int32_t id_ = 0;
    std::string baseFolder_;
    std::string personFolder_;
    kova::StringList values_;
};

}  // namespace vms_common::kova_core
