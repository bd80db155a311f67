#pragma once
// Opens the program's ports to it with ioperm, range by range; never iopl.
//
//   grantPorts(ranges, error)  false and one line in `error` naming every
//                              range, the first one refused and why; ranges
//                              granted before it stay granted, and no port
//                              has been touched
#include <string>
#include <vector>

#include "machine/port_needs.h"

namespace platform {

bool grantPorts(const std::vector<PortRange>& ranges, std::string& error);

}  // namespace platform
