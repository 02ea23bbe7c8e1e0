// The fatal stop: a condition that makes the run impossible. The message goes to the stop window
// of the window layer, which lets the user end the host or go on with the next step.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/status.h"

namespace qx {

// What the stop window answered.
enum class StopChoice { EndHost, GoOn };

// Shows message in the stop window. Returns GoOn when the user chose to go on; when the user chose
// to end the host, the installed handler ends the process and this never returns.
StopChoice fatalStop(const std::string& message);

// How many stops were shown so far in the process, whatever handler showed them.
std::uint64_t fatalStopsShown();

// The stops of the module, each built here so that every procedure words it alike:
// "ERROR ABRIENDO <code> <text> <number>" (a work file that cannot be opened or created),
StopChoice stopOpening(std::string_view code, const Status& s);
// "ERROR GRABANDO <code> <text> <number>" (a record that cannot be written),
StopChoice stopWriting(std::string_view code, const Status& s);
// "ERROR EN CONSULTA DE <table> <the database's message>" (a query the database rejects).
StopChoice stopQuery(std::string_view table, std::string_view dbMessage);

// Installs the stop window (the window layer does this); without one the message is printed on
// standard error and the run goes on. Returns the previous handler.
using FatalStopHandler = std::function<StopChoice(const std::string&)>;
FatalStopHandler setFatalStopHandler(FatalStopHandler h);

}  // namespace qx
