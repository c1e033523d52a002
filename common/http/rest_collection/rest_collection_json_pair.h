// The one-member JSON objects the REST screens send as POST and PATCH bodies ({"enabled": true}).
//
//   client.patch("/usermanagement/v1/users/7", rest_collection::jsonPair<bool>("enabled", false), model, 4);
//
// Made for T = std::string (a JSON string), bool (a JSON boolean), double (a JSON floating-point number) and
// int (a JSON signed integer); the key and a text value are escaped by the JSON writer.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace vms_common::rest_collection {

template <typename T>
nlohmann::json jsonPair(const std::string& key, const T& value);

extern template nlohmann::json jsonPair<std::string>(const std::string& key, const std::string& value);
extern template nlohmann::json jsonPair<bool>(const std::string& key, const bool& value);
extern template nlohmann::json jsonPair<double>(const std::string& key, const double& value);
extern template nlohmann::json jsonPair<int>(const std::string& key, const int& value);

}  // namespace vms_common::rest_collection
