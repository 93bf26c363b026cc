#pragma once
// The control port of quarnel-cli station (--control): its options checked
// as the command line is read, then the port opened before the first board.

#include <QString>
#include <memory>
#include <string>

#include "Stationoptions.h"

class IStationView;
class TControlPort;

// What is wrong with the control port's options, or empty: an address the
// port does not take, a TCP port without a token, an address other than
// loopback without --control-allow-remote, the other options without --control.
std::string CheckControlOptions(const StationOptions& options);

// The control port --control names, listening, with `next` as the view it
// passes everything on to; null with the reason when the token file is
// refused or the port cannot listen.
std::unique_ptr<TControlPort> OpenStationControl(const StationOptions& options, IStationView* next, QString* error);
