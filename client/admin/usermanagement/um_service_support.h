// What the user-management collection services share: the echo of request results on standard output (the
// server's texts and fixed texts only: never a secret), the log entry of a failed request, and the
// one-member body of a detail field's edit.
//
//   umEcho("users loaded");
//   umLogError(error);                                   // ERROR cmd: <type>, status, msg, data (clipped)
//   nlohmann::json body = umFieldBody("email", value);   // null for a value of no JSON kind
//   umFieldSaved(pending, status, requestId);            // the edited field shows it was stored
//
// Any thread.
#pragma once

#include "common/http/rest_collection/rest_collection_records.h"

#include <QString>
#include <QVariant>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

class ValidatorWidget;

// Writes the text and a line break to standard output and flushes.
void umEcho(const std::string& text);

// One ERROR entry: the command is the error's type, then "status" (its status text), "msg" and "data" (the
// unparsed reply body, clipped for the log).
void umLogError(const vms_common::rest_collection::VexorError& error);

// {field: value} with the value as a JSON boolean (bool), integer (int), floating-point number (double) or
// UTF-8 text (QString); null for any other kind of value.
nlohmann::json umFieldBody(const std::string& field, const QVariant& value);

// A request that succeeded (status 1) confirms the detail field whose edit it sent: the field shows it as
// stored and is no longer waited for. Other requests and failures change nothing. UI thread.
void umFieldSaved(std::map<uint64_t, ValidatorWidget*>& pending, int status, uint64_t requestId);

// Why the user server refused a request, in the words a dialog shows: the server's message (or its status
// text), cut to a few lines; an answer that never came or could not be read says so.
QString umRefusalReason(const vms_common::rest_collection::VexorError& error);

// The request path of a record's href (sent by the server): only ever on the login's own REST endpoint
// (recordRequestPath); nothing, with the refusal logged, otherwise.
std::optional<std::string> umRecordPath(const std::string& href);
