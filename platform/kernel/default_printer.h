// The printer the platform names when WIN.INI names none: GetProfileString answers for the
// "device" entry of section "windows" with the desktop's default print queue, so that a fresh
// settings folder prints. The print spooler lives above the kernel, so the graphics layer
// installs the source of that answer.
#pragma once

#include <string>

namespace platform::kernel {

// Returns a whole "device" value ("name,driver,port").
using DefaultPrinterSource = std::string (*)();

void SetDefaultPrinterSource(DefaultPrinterSource source);

// The source's answer; "" when no source is installed.
std::string DefaultPrinterDevice();

}  // namespace platform::kernel
