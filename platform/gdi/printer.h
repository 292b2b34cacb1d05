// Printer contexts: making one, its capabilities, and where its pages are written.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/gdi/dc.h"

namespace platform::gdi {

std::unique_ptr<PrinterState> MakePrinter(const char* device);
int PrinterCaps(int index);
std::filesystem::path PagePath(const std::string& job, int page);

}  // namespace platform::gdi
