#pragma once
// The port window's core (no widgets): the search for the meter's port, in
// which each COM port is opened and asked for the meter's model ("R 059")
// and the first whose reply holds "KX" is the meter's, and the opening of the
// port the user chose.

#include <QString>
#include <functional>

#include "shared/SettingsKeys.h"

namespace kestiva::portwindow {

// The result of a search that found no meter (and the port it never opens).
inline constexpr int kPortNotFound = shared::settings::kUsbPortNotFound;
// The result of a search given up because the program is ending.
inline constexpr int kSearchAbandoned = 0;
// The ports the search asks: 1 to kLastSearchedPort.
inline constexpr int kLastSearchedPort = shared::settings::kLastSearchedPort;

// The search order alone. remembered is the last port where the meter
// answered (any value outside 1-254 means none); start the port to begin with
// when none is remembered (outside 1-254: port 1). meterAnswersOn(p) opens
// port p and asks it; false when the port fails to open or the meter is not
// there. A miss on the remembered port restarts the search at port 1.
// Returns the port where the meter answered, or kPortNotFound. When stop is
// given and holds before a port is tried, the search ends with kSearchAbandoned.
int searchMeterPort(int remembered, int start, const std::function<bool(int)> &meterAnswersOn,
                    const std::function<bool()> &stop = {});

// Opens port p as the meter's port (closing it first), asks "R 059" and
// leaves the port closed. True when the reply contains "KX".
bool askMeterModelOn(int p);

// The full search on the meter's port: reads "USBPort" ("Comm Settings"),
// searches from it or from start, stores the result as "USBPort" and, when no
// meter answered, says so in a message box. Leaves the port closed. A search
// abandoned by stop (the user closed the port window) stores and shows nothing.
int FindUsbPort(int start, const std::function<bool()> &stop = {});

// The port window's OK: opens port number (the list's index: 1 to 100; 0 is
// "NONE", -1 none chosen) on the meter's serial port with the meter's line
// settings, stores it as "Port", stores checksumOff as "checksum_disabled"
// and gives it to the link, opens the port once more as the link will use it
// and sets CommEnabled. False, after an "Invalid Port !" box, when no port is
// chosen or the port does not open (the first time: nothing is stored then).
bool OpenChosenPort(int number, bool checksumOff);

}  // namespace kestiva::portwindow
