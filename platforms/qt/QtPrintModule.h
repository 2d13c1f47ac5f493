// Qt print support loads the print system's client and its dependencies, so the Qt platform's
// printing is a module of its own (QtPrinting.cpp), loaded the first time a program asks for
// printers or starts a job; a static build links it in (QtPrintLinked.cpp).
#pragma once
#include <memory>
#include <vector>

#include "host/printing/PrintDevices.h"

namespace kel::qt {

struct TQtPrintModule {
  std::vector<TPrinterInfo> (*Printers)();
  std::unique_ptr<TPrintJob> (*StartPrintJob)(const TPrintJobSettings& settings);
};

// The module's entry: a pointer to its TQtPrintModule, which lives as long as the module.
const void* PrintModuleEntry();

// The loaded module (QtPlatform.cpp). EInOutError, naming the package, when it is missing.
const TQtPrintModule& PrintModule();

}  // namespace kel::qt
