// The source device of a hardware decoder as the decoder screens drag it between their device table and a
// decoder view port: "number;address;name;stream URI".
//
//   decoder::Device camera;   camera.number = 0;  camera.address = "A";  camera.name = "N";
//   camera.toText();          // "0;A;N;S" with streamUri "S"
//   decoder::Device port;
//   port.fromText("0;A;N;S"); // port.name == "A", port.address == "N"
//
// Reading takes the second field as the name and the third as the address, the reverse of writing: the view
// port that receives a drop shows its address field as its label, so it shows the source device's name.
// The decoder screens rely on this exchange.
#pragma once

#include <cstdint>
#include <string>

namespace decoder {

struct Device {
    int32_t number = 0;
    std::string address;
    std::string name;
    std::string streamUri;

    std::string toText() const;
    // Only a text of exactly four ";"-separated fields changes the record; a first field that is not an
    // unsigned decimal number reads as 0.
    void fromText(const std::string& text);
};

}  // namespace decoder
